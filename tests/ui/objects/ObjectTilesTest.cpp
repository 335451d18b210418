/*
 * Checks the tile of an object from its data to its look. ObjectTileViewModel::contents reads
 * title, picture and lock from an object, withNearActivators may then raise the lock to
 * unlockable, and ObjectTileCell::configure puts the result on screen. TileFlowLayout is checked
 * apart from these, as plain arithmetic on widths and frames. Most tests run a table of cases,
 * many of which start from the complete tile that tile() returns and change a few of its fields.
 */
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectTileViewModel.h"
#include "ui/objects/TileFlowLayout.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/GlobalColor.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/preview/PreviewObjects.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace object_tiles_test {

namespace {

using LockMode = ObjectTileViewModel::LockMode;

// Returns a new value on each call, so a change made for one case does not reach the next. The
// picture has a key but nothing to decode, and there is no selection handler.
ObjectTileViewModel tile() {
  return {.objectId = "OBJ-1",
          .title = "Mona",
          .contextTexts = {"Louvre"},
          .picture = ScaledPictureCache::Source{"picture file F-1", {}},
          .imageFileId = "F-1",
          .isImageLoading = false,
          .lockMode = LockMode::normal,
          .selectionHandler = nullptr};
}

}  // namespace

TEST(ObjectTileViewModelTest, TilesDifferOnlyInWhatTheyShow) {
  struct Case {
    const char* name;
    std::function<void(ObjectTileViewModel&)> change;
    bool equal;
  };
  // Supplies a second way of decoding for a picture whose key stays the same.
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // A picture is compared by its key and not by how it is decoded, so a key has to stand for one
  // content. The handler is left out of the comparison too, as it changes nothing that can be
  // seen. A difference in any of the other fields tried here makes the tiles unequal.
  const std::vector<Case> cases{
      {"the same picture", [&](ObjectTileViewModel& t) { t.picture->decode = ScaledPictureCache::inMemory({}, picture).decode; },
       true},
      {"another picture", [](ObjectTileViewModel& t) { t.picture->key = "picture file F-2"; }, false},
      {"no picture", [](ObjectTileViewModel& t) { t.picture.reset(); }, false},
      {"another handler", [](ObjectTileViewModel& t) { t.selectionHandler = [](const QString&) { return true; }; }, true},
      {"another object", [](ObjectTileViewModel& t) { t.objectId = "OBJ-2"; }, false},
      {"another title", [](ObjectTileViewModel& t) { t.title = std::nullopt; }, false},
      {"another context line", [](ObjectTileViewModel& t) { t.contextTexts.append("Paris"); }, false},
      {"the picture arrived", [](ObjectTileViewModel& t) { t.imageFileId.clear(); }, false},
      {"still loading", [](ObjectTileViewModel& t) { t.isImageLoading = true; }, false},
      {"another lock", [](ObjectTileViewModel& t) { t.lockMode = LockMode::isUnlocked; }, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ObjectTileViewModel changed = tile();
    test.change(changed);
    EXPECT_EQ(changed == tile(), test.equal);
  }
}

TEST(ObjectTileViewModelTest, SelectingCallsTheHandlerWithTheObjectId) {
  QStringList picked;
  ObjectTileViewModel withHandler = tile();
  withHandler.selectionHandler = [&picked](const QString& id) {
    picked.append(id);
    // The handler's answer does not matter here; what is checked is that it is called once, with
    // the tile's own id.
    return false;
  };
  withHandler.select();
  tile().select();  // no handler: nothing
  EXPECT_EQ(picked, QStringList{"OBJ-1"});
}

TEST(ObjectTileViewModelTest, TheContentsOfAnObject) {
  TemporaryHome home;
  // F-HERE gets a file while F-MISSING below does not. That is the whole difference between a
  // picture that is there and one still downloading.
  PreviewObjects::writePicture("F-HERE", Qt::blue);
  struct Case {
    const char* name;
    TaggableData::Tags tags;
    std::vector<PreviewObjects::Entry> entries;
    bool wasUnlocked;
    QString title;
    bool hasPicture;
    QString imageFileId;
    bool isImageLoading;
    LockMode lockMode;
  };
  // The title is the description, else the name of a known class, else "Untitled". An avatar entry
  // without its file still counts as a picture, with an empty file id and the loading flag set; an
  // avatar id without an entry gives no picture and no loading. Without an AvatarMediaId the
  // default avatar's entry is used. NeedUnlock has to be exactly "true", so "True" leaves the
  // object unlocked.
  const std::vector<Case> cases{
      {"a description", {{"Description", "Mona Lisa"}, {"ObjectClass", "painting"}}, {}, false, "Mona Lisa", false, "", false,
       LockMode::normal},
      {"no description: the class", {{"ObjectClass", "painting"}}, {}, false, "Painting", false, "", false, LockMode::normal},
      {"no known class", {{"ObjectClass", "spaceship"}}, {}, false, "Untitled", false, "", false, LockMode::normal},
      {"an avatar whose file is there",
       {{"AvatarMediaId", "PIC"}},
       {{"PIC", {{"MediaType", "avatar"}}, {}, "F-HERE"}},
       false, "Untitled", true, "F-HERE", false, LockMode::normal},
      {"the default avatar still downloading",
       {},
       {{ObjectData::defaultAvatarMediaId, {{"MediaType", "avatar"}}, {}, "F-MISSING"}},
       false, "Untitled", true, "", true, LockMode::normal},
      {"an avatar id without an entry", {{"AvatarMediaId", "NONE"}}, {}, false, "Untitled", false, "", false,
       LockMode::normal},
      {"locked", {{"NeedUnlock", "true"}}, {}, false, "Untitled", false, "", false, LockMode::isLocked},
      {"locked, unlocked here", {{"NeedUnlock", "true"}}, {}, true, "Untitled", false, "", false, LockMode::isUnlocked},
      {"\"True\" is not true", {{"NeedUnlock", "True"}}, {}, false, "Untitled", false, "", false, LockMode::normal},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto object = PreviewObjects::make("OBJ-1", test.tags, test.entries);
    // Has to be set before contents() is called, which returns the lock as it stands at that
    // moment.
    object->setWasUnlocked(test.wasUnlocked);
    const ObjectTileViewModel contents = ObjectTileViewModel::contents(*object, "en");
    EXPECT_EQ(contents.title, test.title);
    EXPECT_EQ(contents.picture.has_value(), test.hasPicture);
    EXPECT_EQ(contents.imageFileId, test.imageFileId);
    EXPECT_EQ(contents.isImageLoading, test.isImageLoading);
    EXPECT_EQ(contents.lockMode, test.lockMode);
  }
}

TEST(ObjectTileViewModelTest, ANearActivatorThatUnlocksMakesALockedObjectUnlockable) {
  // Two activators that differ in the spelling of UnlockObject: only the beacon's exact "true" can
  // unlock.
  const auto object = PreviewObjects::make(
      "OBJ-1", {{"NeedUnlock", "true"}}, {},
      {{"BEACON", {{"ActivatorType", "beacon"}, {"UnlockObject", "true"}}},
       {"PLACE", {{"ActivatorType", "location"}, {"UnlockObject", "True"}}}});
  // Builds a set of near objects with OBJ-1 alone in it, near through the given activator.
  const auto near = [](const QString& activatorId) {
    return PhysicalObjectsManager::NearObjects{{"OBJ-1", PhysicalObjectsManager::NearObjectInfo::create(activatorId, 3)}};
  };
  struct Case {
    const char* name;
    LockMode before;
    PhysicalObjectsManager::NearObjects nearObjects;
    LockMode after;
  };
  // A locked object becomes unlockable when the activator near it is one of its own and unlocks.
  // The modes isUnlocked and normal pass through unchanged even with the right beacon near.
  const std::vector<Case> cases{
      {"its unlocking beacon is near", LockMode::isLocked, near("BEACON"), LockMode::isUnlockable},
      {"a near activator that only says \"True\"", LockMode::isLocked, near("PLACE"), LockMode::isLocked},
      {"a near activator it does not have", LockMode::isLocked, near("ELSEWHERE"), LockMode::isLocked},
      {"nothing near", LockMode::isLocked, {}, LockMode::isLocked},
      {"already unlocked here", LockMode::isUnlocked, near("BEACON"), LockMode::isUnlocked},
      {"no lock at all", LockMode::normal, near("BEACON"), LockMode::normal},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(ObjectTileViewModel::withNearActivators(test.before, *object, test.nearObjects), test.after);
  }
}

TEST(TileFlowLayoutTest, TilesFillTheColumnsOfALine) {
  struct Case {
    const char* name;
    int width;
    int columns;
    float aspectRatio;
    QSize tile;
  };
  // The height is the tile's width times the aspect ratio, rounded: 172 x 1.5 = 258, 172 x 1.2 =
  // 206.4 gives 206, and 207 x 1.5 = 310.5 gives 311. In width two tiles of 172 take 344 of 360
  // and leave 16 for margins and spacing; three of 113 take 339 and leave 21.
  const std::vector<Case> cases{
      {"near objects", 360, 2, 1.5F, {172, 258}},
      {"children and exclusive mode", 360, 2, 1.2F, {172, 206}},
      {"a wide window", 430, 2, 1.5F, {207, 311}},
      // Within the margins three tiles and their spacing would not fit on one line.
      {"three columns", 360, 3, 1.0F, {113, 113}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const TileFlowLayout layout(test.columns, test.aspectRatio);
    EXPECT_EQ(layout.tileSize(test.width), test.tile);
    // One tile more than there are columns, so the last one has to open a second line.
    const auto frames = layout.layout(test.width, {test.columns + 1}, {});
    ASSERT_EQ(frames.size(), static_cast<size_t>(test.columns + 1));
    EXPECT_EQ(frames.front().frame.top(), 10) << "the grid starts 10 points down";
    EXPECT_EQ(frames[static_cast<size_t>(test.columns - 1)].frame.top(), 10) << "a whole line of tiles";
    // For the first case this is 10 + 258 + 10 = 278.
    EXPECT_EQ(frames.back().frame.top(), 10 + test.tile.height() + 10) << "the next line, 10 points below";
  }
}

TEST(ObjectTileCellTest, ATileShowsItsLockContextLinesAndDownload) {
  struct Case {
    const char* name;
    QStringList contextTexts;
    LockMode lockMode;
    bool isImageLoading;
    bool minor1;
    bool minor2;
    bool badge;
    double opacity;
  };
  // Two context lines are the most a tile shows. The badge appears in every lock mode but normal,
  // whereas the picture is dimmed only while the object is locked and cannot be opened yet.
  const std::vector<Case> cases{
      {"three context lines show two", {"one", "two", "three"}, LockMode::normal, false, true, true, false, 1.0},
      {"none hides both", {}, LockMode::normal, false, false, false, false, 1.0},
      {"locked: dimmed", {"one"}, LockMode::isLocked, false, true, false, true, 0.5},
      {"unlockable", {}, LockMode::isUnlockable, false, false, false, true, 1.0},
      {"unlocked", {}, LockMode::isUnlocked, true, false, false, true, 1.0},
  };
  // One cell goes through all the cases, as a reused tile would. Each configure therefore has to
  // undo the one before: the case after the dimmed tile expects full opacity again.
  ObjectTileCell cell;
  cell.resize(172, 258);
  // The labels' isVisible() would be false throughout if the cell itself were hidden.
  cell.show();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ObjectTileViewModel viewModel = tile();
    viewModel.contextTexts = test.contextTexts;
    viewModel.lockMode = test.lockMode;
    viewModel.isImageLoading = test.isImageLoading;
    cell.configure(viewModel);
    EXPECT_EQ(cell.titleLabel()->text(), "Mona");
    EXPECT_EQ(cell.minor1Label()->isVisible(), test.minor1);
    EXPECT_EQ(cell.minor2Label()->isVisible(), test.minor2);
    if (test.minor2) {
      EXPECT_EQ(cell.minor2Label()->text(), "two");
    }
    EXPECT_EQ(cell.lockOvelayView()->isVisible(), test.badge);
    EXPECT_DOUBLE_EQ(cell.imageOpacity(), test.opacity);
    // A locked title is set apart from the others, yet reads on the tile's ground, also in the near-by sheet.
    const QColor title = cell.titleLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(title != cell.palette().color(QPalette::WindowText), test.lockMode == LockMode::isLocked);
    // The contrast has to hold on both grounds for the locked title's colour as much as for the
    // ordinary one.
    for (const QColor& ground : {GlobalColor::backgroundColor(), GlobalColor::nearBkColor()}) {
      EXPECT_GE(Contrast::ratio(title, ground), 4.5) << ground.name().toStdString();
    }
    EXPECT_EQ(cell.activityIndicator()->isVisible(), test.isImageLoading);
    EXPECT_EQ(cell.activityIndicator()->isAnimating(), test.isImageLoading);
  }
  // The last case left a title and a running activity indicator behind, so there is something to
  // clear.
  cell.prepareForReuse();
  EXPECT_TRUE(cell.titleLabel()->text().isEmpty());
  EXPECT_FALSE(cell.activityIndicator()->isVisible());
  EXPECT_FALSE(cell.hasImage());
}

// The name stands under the picture, whole or with an ellipsis, and a tile without a picture shows a
// picture's placeholder.
TEST(ObjectTileCellTest, TheNameStandsUnderThePictureAndAnObjectWithoutPictureShowsAPlaceholder) {
  ObjectTileCell cell;
  cell.resize(172, 258);
  cell.show();
  ObjectTileViewModel viewModel = tile();
  viewModel.title = "The night watchman's lantern of the old market";
  viewModel.picture.reset();
  cell.configure(viewModel);
  // Lets the layout settle, since the geometry read next depends on it.
  QCoreApplication::processEvents();
  EXPECT_GE(cell.titleLabel()->mapTo(&cell, QPoint()).y(), cell.imageView()->geometry().bottom());
  const auto* title = dynamic_cast<ElidedLabel*>(cell.titleLabel());
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
  // The placeholder is a pixmap in the image view but does not count as the tile's image, so
  // hasImage() and an empty pixmap are two different questions.
  EXPECT_FALSE(cell.hasImage());
  EXPECT_FALSE(cell.imageView()->pixmap().isNull()) << "a placeholder, not an empty box";
}

}  // namespace object_tiles_test
