/*
 * Checks the sheet of objects near by: which objects get a tile and in what order, what a tap
 * reports, how changes reach the tiles, and how the grid copes with a thousand objects and their
 * pictures. Both fixtures give the controller their own near map as its source. A test changes
 * that map and then calls updateTiles, or sends a notice and drains the main queue. Observing
 * takes two steps in order: setShownObjectIds names the objects, then observeShownObjects attaches
 * to them. Pictures arrive from the background, so tests that need them also wait with waitUntil
 * or waitForPictures.
 */
#include "ui/objects/ObjectsNearByViewController.h"

#include "model/MediaEntryLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GuideStyle.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/TileFlowLayout.h"
#include "ui/preview/PreviewObjects.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <map>

namespace objects_near_by_view_controller_test {

namespace {

using NearObjects = PhysicalObjectsManager::NearObjects;
using NearObjectInfo = PhysicalObjectsManager::NearObjectInfo;

// A picture's colour where JPEG keeps it within a step or two.
bool isNear(const QColor& shown, const QColor& colour) {
  // All three channels have to agree within 4 steps of 255: a red of 251 passes for 255, one of
  // 250 does not.
  return std::abs(shown.red() - colour.red()) <= 4 && std::abs(shown.green() - colour.green()) <= 4 &&
         std::abs(shown.blue() - colour.blue()) <= 4;
}

// Keeps the order of the tiles, so comparing the result checks the order as well as the choice of
// objects.
QStringList objectIds(const std::vector<ObjectTileViewModel>& tiles) {
  QStringList ids;
  for (const auto& tile : tiles) ids.append(tile.objectId);
  return ids;
}

// Three objects near by: a painting, a locked sculpture with an unlocking beacon, and a place only the server
// knows. The near objects come from the test.
class ObjectsNearByTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreviewObjects::add("PAINTING", {{"Description", "Sunflowers"}, {"Dating", "1888"}});
    PreviewObjects::add("SCULPTURE", {{"Description", "Thinker"}, {"NeedUnlock", "true"}}, {},
                        {{"BEACON", {{"ActivatorType", "beacon"}, {"UnlockObject", "true"}}}});
    PreviewObjects::addServer("PLACE", {{"Description", "Old town"}});
    // Returns a copy of the map as it is at the moment of the call. Tests can therefore change
    // near later on, and the change shows with the next rebuild.
    controller->setNearObjectsSource([this] { return near; });
    // Records each focus request instead of opening anything, and reports it as handled.
    controller->setFocusHandler([this](const MainPreviewManager::SelectedObjectInfo& info) {
      focused.push_back(info);
      return true;
    });
    controller->view()->resize(360, 640);
    controller->view()->show();
  }

  // The numbers are how far away each object is, and the order here is deliberately not the one
  // shown: 5, 12 and 30 give SCULPTURE, PAINTING, PLACE. The sculpture is near through BEACON, its
  // own unlocking activator.
  NearObjects near{{"PAINTING", NearObjectInfo::create("PAINTING-AREA", 12)},
                   {"SCULPTURE", NearObjectInfo::create("BEACON", 5)},
                   {"PLACE", NearObjectInfo::create("PLACE-AREA", 30)}};
  std::vector<MainPreviewManager::SelectedObjectInfo> focused;
  // Declared after near and focused, which its handlers use through this, so the fixture lets go
  // of it before those two are destroyed.
  std::shared_ptr<ObjectsNearByViewController> controller = ObjectsNearByViewController::create();
};

// A museum's scale: objects near by the dozen or the thousand, nearest first in the order of their numbers, each
// with its own picture file where the test gives one.
class ManyObjectsNearTest : public ::testing::Test {
 protected:
  // near is still empty at this point. Tests add their objects first and then call updateTiles or
  // showAndObserve.
  void SetUp() override {
    controller->setNearObjectsSource([this] { return near; });
    controller->view()->resize(360, 640);
    controller->view()->show();
  }

  // Pads the number to four digits: 7 gives EXHIBIT-0007.
  static QString idOf(int index) { return QStringLiteral("EXHIBIT-%1").arg(index, 4, 10, QLatin1Char('0')); }
  static QString titleOf(int index) { return QStringLiteral("Exhibit %1").arg(index); }
  // A picture file of that size, one colour all over.
  static void writePicture(const QString& fileId, QSize size, const QColor& colour) {
    const auto path = MediaEntryData::avatarImageFileURL(fileId);
    // A failed ASSERT ends this helper but not the test that called it.
    ASSERT_TRUE(path.has_value());
    // Saving a picture does not create missing folders, so the path is made first.
    QDir().mkpath(QFileInfo(*path).path());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(*path, "JPG"));
  }
  // The index is also the distance, so object 0 is the nearest and an object's index equals the
  // position of its tile. With a file id the object gets an avatar entry that points to it, but
  // the file itself has to be written separately.
  std::shared_ptr<ObjectLocalData> addObject(int index, const std::optional<QString>& pictureFileId = std::nullopt) {
    near.emplace(idOf(index), NearObjectInfo::create(idOf(index) + "-AREA", index));
    if (!pictureFileId) return PreviewObjects::add(idOf(index), {{"Description", titleOf(index)}});
    return PreviewObjects::add(idOf(index), {{"Description", titleOf(index)}, {"AvatarMediaId", "PIC"}},
                               {{"PIC", {{"MediaType", "avatar"}}, {}, *pictureFileId}});
  }
  void addObjects(int count) {
    for (int index = 0; index < count; ++index) addObject(index);
  }
  // Null for an item that is out of sight, as those have no widget. Callers use it for tiles they
  // know to be in view or check the result.
  ObjectTileCell* tileAt(int item) const {
    return static_cast<ObjectTileCell*>(controller->collectionView().cellForItem({0, item}));
  }
  // Follows every object near, as the home does once they are shown.
  void showAndObserve() {
    QSet<QString> ids;
    for (const auto& [objectId, info] : near) ids.insert(objectId);
    // The ids have to be set before observeShownObjects, which works from them.
    controller->setShownObjectIds(ids);
    controller->observeShownObjects();
    controller->updateTiles();
    drainMainQueue();
  }

  // Declared first and so destroyed last, after the controller that shows pictures from it.
  TemporaryHome home;
  NearObjects near;
  std::shared_ptr<ObjectsNearByViewController> controller = ObjectsNearByViewController::create();
};

// Qt's own style while it lives, whose scroll bars take room beside the content; then the guide's again.
class QtsOwnStyle {
 public:
  // QApplication takes ownership of the style it is given, so there is nothing to delete here.
  QtsOwnStyle() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
  // Restoring in the destructor also covers a test that an ASSERT ends early. Otherwise the tests
  // after it would run with the wrong style.
  ~QtsOwnStyle() { GuideStyle::install(); }
  // A copy would bring the guide's style back as soon as it was destroyed, while the first object
  // still stood for the other one.
  QtsOwnStyle(const QtsOwnStyle&) = delete;
  QtsOwnStyle& operator=(const QtsOwnStyle&) = delete;
};

}  // namespace

TEST_F(ObjectsNearByTest, TilesAreNearestFirstAndOnlyOfKnownObjects) {
  // At distance 1 it would be the first tile, but there is no object of that name, so it is left
  // out.
  near.emplace("UNKNOWN", NearObjectInfo::create("X", 1));
  const auto tiles = ObjectsNearByViewController::makeTiles(near, false, "en", nullptr);
  EXPECT_EQ(objectIds(tiles), (QStringList{"SCULPTURE", "PAINTING", "PLACE"}));
  EXPECT_EQ(tiles[0].lockMode, ObjectTileViewModel::LockMode::isUnlockable) << "its beacon is near";
  EXPECT_EQ(tiles[1].title, "Sunflowers");
}

TEST_F(ObjectsNearByTest, ExclusiveModeDropsTheContextLinesAndShortensTheTiles) {
  PreviewObjects::add("HALL", {{"Description", "City museum"}, {"ObjectClass", "museum"}});
  // The parent's description is what becomes the context line, so the exhibit needs a hall that is
  // known.
  PreviewObjects::add("EXHIBIT", {{"Description", "Vase"}, {"ParentObjectId", "HALL"}});
  const NearObjects exhibit{{"EXHIBIT", NearObjectInfo::create("A", 1)}};
  EXPECT_EQ(ObjectsNearByViewController::makeTiles(exhibit, false, "en", nullptr).front().contextTexts,
            QStringList{"City museum"});
  EXPECT_TRUE(ObjectsNearByViewController::makeTiles(exhibit, true, "en", nullptr).front().contextTexts.isEmpty());

  controller->updateTiles();
  EXPECT_FLOAT_EQ(controller->collectionLayout().aspectRatio(), 1.5F);
  // The mode is kept by the shared preview manager, not by the controller, which takes it up at
  // the next updateTiles. In two columns at a width of 360 the ratio of 1.2 brings a tile of 172
  // from 258 down to 206 in height.
  MainPreviewManager::shared()->setExclusiveSpotInfo(ObjectsNearByViewController::focusInfo("SPOT", {}));
  controller->updateTiles();
  EXPECT_FLOAT_EQ(controller->collectionLayout().aspectRatio(), 1.2F);
}

TEST_F(ObjectsNearByTest, TappingATileFocusesItsObjectForGoingBack) {
  controller->updateTiles();
  ASSERT_EQ(controller->collectionView().numberOfItems(0), 3);
  // Position 1 is the painting: the sculpture is nearer, at 5 against 12.
  controller->collectionView().selectItem({0, 1});
  ASSERT_EQ(focused.size(), 1U);
  const auto& info = focused.front();
  EXPECT_EQ(info.objectId, "PAINTING");
  // The painting is near through PAINTING-AREA, yet a tap reports no activator: the visitor chose
  // it, not the area.
  EXPECT_EQ(info.activatorId, std::nullopt);
  EXPECT_FALSE(info.isManualMode);
  EXPECT_TRUE(info.allowAutoPlay);
  EXPECT_TRUE(info.useForBack);
  EXPECT_TRUE(info.focusTime.isValid());
}

TEST_F(ObjectsNearByTest, ShownObjectsAreObservedThroughLocalCopies) {
  // One id that the server knows and one that nobody knows. The first gets a local copy that can
  // be observed, the second is passed over without creating anything.
  controller->setShownObjectIds({"PLACE", "UNKNOWN"});
  controller->observeShownObjects();
  const auto copy = WorldLocalData::shared()->findObject("PLACE");
  ASSERT_NE(copy, nullptr) << "a server object on screen gets a local copy";
  EXPECT_TRUE(copy->observers().contains(ObjectsNearByViewController::observeId));
  EXPECT_EQ(WorldLocalData::shared()->findObject("UNKNOWN"), nullptr);

  controller->updateTiles();
  copy->setTagValue("Description", "New town");
  copy->markChanged(false, false);
  drainMainQueue();
  // At 30 the place is the farthest of the three and so the last tile.
  EXPECT_EQ(controller->tiles().back().title, "New town");
}

TEST_F(ObjectsNearByTest, AnAvatarOfAShownObjectOrASettingsChangeRebuildsTheTiles) {
  controller->updateTiles();
  controller->setShownObjectIds({"PAINTING"});
  // Taking an object out of the map sends no notice, so the tiles stay at three until something
  // else rebuilds them. The count thus shows whether a report caused a rebuild.
  near.erase("PLACE");
  const auto report = [](const QString& objectId) {
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.avatarFileDownloaded(objectId, "PIC", "F"); });
    drainMainQueue();
  };
  report("ELSEWHERE");
  EXPECT_EQ(controller->tiles().size(), 3U) << "not a shown object";
  report("PAINTING");
  EXPECT_EQ(controller->tiles().size(), 2U);

  // The same marker again, now for a change of the settings, which concerns no object in
  // particular.
  near.erase("PAINTING");
  SettingsManager::shared()->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(objectIds(controller->tiles()), QStringList{"SCULPTURE"});
}

// A card is its picture with the name under it, as on the object's page: the name stands nearer its own
// picture than the picture of the card below.
TEST_F(ObjectsNearByTest, EachNameStandsUnderItsOwnPicture) {
  controller->updateTiles();
  drainMainQueue();
  auto& grid = controller->collectionView();
  // Both helpers give rectangles in the view's coordinates, so that pictures and names of
  // different tiles can be compared. The picture's geometry is moved by the tile's place, the
  // name's by that of its own parent widget.
  const auto pictureOf = [&](int item) {
    auto* tile = static_cast<ObjectTileCell*>(grid.cellForItem({0, item}));
    return tile->imageView()->geometry().translated(tile->mapTo(controller->view(), QPoint()));
  };
  const auto nameOf = [&](int item) {
    auto* tile = static_cast<ObjectTileCell*>(grid.cellForItem({0, item}));
    return tile->titleLabel()->geometry().translated(tile->titleLabel()->parentWidget()->mapTo(controller->view(), QPoint()));
  };
  for (const int item : {0, 1, 2}) {
    SCOPED_TRACE(item);
    ASSERT_NE(grid.cellForItem({0, item}), nullptr);
    EXPECT_GE(nameOf(item).top(), pictureOf(item).bottom());
    EXPECT_LE(nameOf(item).top() - pictureOf(item).bottom(), 8);
  }
  // In two columns tile 2 stands below tile 0. The gap between a name and its own picture has to
  // be smaller than the gap from that name to the next picture down.
  EXPECT_LT(nameOf(0).top() - pictureOf(0).bottom(), pictureOf(2).top() - nameOf(0).bottom())
      << "the name belongs to the picture above it, not to the one below";
}

TEST_F(ObjectsNearByTest, NothingNearShowsAnEmptyGrid) {
  near.clear();
  controller->updateTiles();
  EXPECT_EQ(controller->collectionView().numberOfItems(0), 0);
  // The heading stays even when there is nothing under it.
  EXPECT_EQ(controller->headerLabel()->text(), "Nearby");
}

// The grid is as tall as its tiles at its width. A scroll bar that took room would narrow it, shorten the tiles
// and so hide itself again, over and over: with a style whose bars take room the sheet still settles at the
// heights between the grid's height with the bar and without, and shows a bar exactly where it has to scroll.
TEST_F(ObjectsNearByTest, TheGridSettlesAlsoWhereScrollBarsTakeRoom) {
  // With the fixture's three objects this makes eight tiles in four lines, enough for the grid's
  // height to change noticeably with its width.
  for (int index = 0; index < 5; ++index) {
    const QString id = QStringLiteral("EXHIBIT-%1").arg(index);
    PreviewObjects::add(id, {{"Description", "Exhibit " + id}});
    near.emplace(id, NearObjectInfo::create(id + "-AREA", 20 + index));
  }
  // Has to be in place before anything is measured, since the style decides how wide a scroll bar
  // is.
  const QtsOwnStyle qtsOwnStyle;
  controller->updateTiles();
  auto* scrollArea = controller->view()->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  const int width = controller->view()->width();
  const int barWidth = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea);
  // The content's height at the width left beside a bar, and then at the full width. Between the
  // two lies the critical range: without a bar the content is too tall, with one it would fit.
  const int withBar = scrollArea->widget()->heightForWidth(width - barWidth);
  const int withoutBar = scrollArea->widget()->heightForWidth(width);
  ASSERT_LT(withBar, withoutBar) << "the tiles grow taller with the width";
  // Starts just below the critical range and ends just above it, so both clear cases are tried
  // along with the doubtful ones.
  for (int height = withBar - 2; height <= withoutBar + 2; height += 2) {
    SCOPED_TRACE(height);
    controller->view()->resize(width, height);
    QCoreApplication::processEvents();
    // How much of the content does not fit in the viewport. The bar's range has to be exactly
    // that, and zero where everything fits, after a single round of events.
    const int overflow = scrollArea->widget()->height() - scrollArea->viewport()->height();
    EXPECT_EQ(scrollArea->verticalScrollBar()->maximum(), std::max(0, overflow));
  }
}

// The heading over the three tiles, nearest first, each name whole under its picture and only the sculpture,
// which its beacon can open, with a badge; in exclusive mode the same tiles, shorter.
TEST_F(ObjectsNearByTest, Pictures) {
  QWidget& view = *controller->view();
  // The height of a picture for each window width, noted in the ordinary mode and compared in the
  // exclusive one. The ordinary run has to come first: a width not yet noted would read as 0, and
  // no height is less than that.
  std::map<int, int> pictureHeights;
  const auto showsTheTiles = [&](bool exclusive) {
    EXPECT_EQ(ShownText::inSight(view), QStringList({"Nearby", "Thinker", "Sunflowers", "Old town"}));
    EXPECT_EQ(ShownText::cuts(view), QStringList());
    EXPECT_EQ(ShownText::elided(view), QStringList());
    std::vector<QWidget*> tiles;
    for (int item = 0; item < 3; ++item) {
      SCOPED_TRACE(item);
      auto* tile = static_cast<ObjectTileCell*>(controller->collectionView().cellForItem({0, item}));
      ASSERT_NE(tile, nullptr);
      tiles.push_back(tile);
      EXPECT_FALSE(tile->imageView()->pixmap().isNull());
      // Item 0 is the sculpture, the one object with a lock.
      EXPECT_EQ(tile->lockOvelayView()->isVisible(), item == 0);
      EXPECT_EQ(tile->lockOvelayView()->pixmap().isNull(), item != 0);
    }
    EXPECT_EQ(ShownText::overlaps(tiles), QStringList());
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y()) << "the nearest two side by side";
    EXPECT_GT(tiles[2]->y(), tiles[0]->y());
    const int height = static_cast<ObjectTileCell*>(tiles[0])->imageView()->height();
    if (exclusive) {
      EXPECT_LT(height, pictureHeights[view.width()]) << "shorter tiles in exclusive mode";
    } else {
      pictureHeights[view.width()] = height;
    }
  };
  controller->updateTiles();
  Screenshots::saveAtPhoneSizes(view, "ObjectsNearBy", "three-objects", [&] { showsTheTiles(false); });
  // The window is not rebuilt for the second round. Only the mode changes, and updateTiles has to
  // bring the new height to the tiles already there.
  MainPreviewManager::shared()->setExclusiveSpotInfo(ObjectsNearByViewController::focusInfo("SPOT", {}));
  controller->updateTiles();
  Screenshots::saveAtPhoneSizes(view, "ObjectsNearBy", "exclusive-mode", [&] { showsTheTiles(true); });
}

TEST_F(ManyObjectsNearTest, OnlyTheTilesInSightHaveWidgetsAndTheyFollowTheSheetsScroll) {
  addObjects(1000);
  controller->updateTiles();
  drainMainQueue();
  auto& grid = controller->collectionView();
  ASSERT_EQ(grid.numberOfItems(0), 1000);
  const int widgets = grid.widgetCount();
  EXPECT_GT(widgets, 0);
  EXPECT_LT(widgets, 20) << "a widget for each tile in sight, not for each object near";

  QScrollBar* bar = controller->scrollView()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  // Nothing is drained between scrolling and this line: the grid has to follow the bar at once.
  const auto shown = grid.visibleItems();
  ASSERT_FALSE(shown.empty());
  EXPECT_GT(shown.front().row, 400);
  EXPECT_LT(shown.back().row, 600);
  EXPECT_EQ(tileAt(shown.front().row)->titleLabel()->text(), titleOf(shown.front().row));
  // The first tile has lost its widget, which is then free for others.
  EXPECT_EQ(grid.cellForItem({0, 0}), nullptr);
  EXPECT_LE(grid.widgetCount(), widgets + 4) << "the tiles that left are reused";
}

TEST_F(ManyObjectsNearTest, AChangeOfOneObjectDrawsOnlyItsOwnTileAnew) {
  addObjects(30);
  showAndObserve();
  // Remembers for each tile in sight which widget shows it and which pixmap it holds. A pixmap
  // that is drawn again gets another cacheKey, even if it looks the same.
  std::map<int, std::pair<ObjectTileCell*, qint64>> drawn;
  for (const IndexPath& item : controller->collectionView().visibleItems())
    drawn[item.row] = {tileAt(item.row), tileAt(item.row)->imageView()->pixmap().cacheKey()};
  // Without enough neighbours in sight the loop below would have little or nothing to compare.
  ASSERT_GE(drawn.size(), 4U);

  const auto renamed = WorldLocalData::shared()->findObject(idOf(1));
  renamed->setTagValue("Description", "Renamed");
  renamed->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(tileAt(1)->titleLabel()->text(), "Renamed");
  for (const auto& [row, before] : drawn) {
    // The renamed tile was checked above and may be drawn again.
    if (row == 1) continue;
    SCOPED_TRACE(row);
    EXPECT_EQ(tileAt(row), before.first) << "the same tile";
    EXPECT_EQ(tileAt(row)->imageView()->pixmap().cacheKey(), before.second) << "not drawn again";
  }
}

TEST_F(ManyObjectsNearTest, ATilesPictureIsDecodedAtTheTilesSizeOffTheMainThread) {
  // Far larger than a tile, so decoding it whole could not be mistaken for decoding it at the
  // tile's size.
  writePicture("F-PHOTO", {2048, 1536}, Qt::darkCyan);
  addObject(0, "F-PHOTO");
  controller->updateTiles();
  // The sheet lays its grid out; nothing else runs meanwhile.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  ObjectTileCell* tile = tileAt(0);
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(tile->hasImage()) << "the main thread decodes nothing";
  EXPECT_FALSE(tile->imageView()->pixmap().isNull()) << "the place of the picture shows meanwhile";
  ASSERT_TRUE(waitUntil([&] { return tile->hasImage(); }));
  // In device pixels, as on a dense screen the picture has to be larger than the widget's own size
  // says.
  const QSize place = tile->imageView()->size() * tile->devicePixelRatioF();
  const QSize decoded = tile->image().size();
  EXPECT_GE(decoded.width(), place.width());
  EXPECT_GE(decoded.height(), place.height());
  // The picture covers its place and keeps its proportions, so one side fits to within a pixel of
  // rounding while the other may stick out. For a place of 172 x 200 a photo of 4 to 3 would be
  // decoded at 267 x 200: 95 too wide, but 0 too high, and the smaller of the two counts.
  EXPECT_LE(std::min(decoded.width() - place.width(), decoded.height() - place.height()), 1)
      << "as large as the place it covers, not the photo's " << decoded.width() << "x" << decoded.height();
  EXPECT_TRUE(isNear(tile->image().pixelColor(decoded.width() / 2, decoded.height() / 2), Qt::darkCyan));
}

TEST_F(ManyObjectsNearTest, AnObjectWhosePictureChangesShowsTheNewOne) {
  writePicture("F-RED", {320, 240}, Qt::red);
  writePicture("F-BLUE", {320, 240}, Qt::blue);
  const auto object = addObject(0, "F-RED");
  showAndObserve();
  // False while there is no image yet, so it can be polled until the picture arrives.
  const auto shows = [&](const QColor& colour) {
    const QImage& image = tileAt(0)->image();
    return !image.isNull() && isNear(image.pixelColor(image.width() / 2, image.height() / 2), colour);
  };
  ASSERT_TRUE(waitUntil([&] { return shows(Qt::red); }));
  // Just the media entry changes. The test calls neither markChanged nor updateTiles, so the new
  // picture can appear only because the shown object is observed.
  std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry("PIC"))->setFileId("F-BLUE");
  EXPECT_TRUE(waitUntil([&] { return shows(Qt::blue); }));
}

TEST_F(ManyObjectsNearTest, ADamagedPictureShowsThePlaceOfAPictureAndIsReadOnce) {
  const auto path = MediaEntryData::avatarImageFileURL("F-DAMAGED");
  QDir().mkpath(QFileInfo(*path).path());
  QFile file(*path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("no picture at all");
  file.close();
  // Starts before the object is added, so the first attempt to read the file is already caught.
  const LogCapture log;
  const auto object = addObject(0, "F-DAMAGED");
  showAndObserve();
  waitForPictures();
  EXPECT_FALSE(tileAt(0)->hasImage());
  EXPECT_TRUE(isGreyPicturePlace(tileAt(0)->imageView()->pixmap())) << "the place of a picture, as without one";
  const QString line = "Picture file F-DAMAGED.avatarImage.jpg cannot be decoded; it is shown as missing";
  EXPECT_EQ(log.lines().count(line), 1);

  // The rename makes the tile be shown anew with the same damaged file. The failure has to be
  // remembered, or the line would be logged a second time.
  object->setTagValue("Description", "Renamed");
  object->markChanged(false, false);
  drainMainQueue();
  waitForPictures();
  EXPECT_EQ(tileAt(0)->titleLabel()->text(), "Renamed") << "the tile was shown anew";
  EXPECT_EQ(log.lines().count(line), 1) << "and its picture not read again";
  EXPECT_TRUE(QFile::exists(*path)) << "the file stays where it is";
}

// Scrolled through a hundred objects with pictures, the sheet keeps only the most recently shown ones.
TEST_F(ManyObjectsNearTest, ThePicturesKeptStayWithinTheBound) {
  for (int index = 0; index < 100; ++index) {
    const QString fileId = QStringLiteral("F-%1").arg(index);
    // The hue runs from 0 to 297 and so stays below the 360 that fromHsv allows, which gives each
    // picture its own colour.
    writePicture(fileId, {160, 120}, QColor::fromHsv(index * 3, 200, 200));
    addObject(index, fileId);
  }
  // Each picture is smaller than its tile and decoded whole: room for ten of them.
  SharedInstance<ScaledPictureCache>::replace(ScaledPictureCache::create(10 * QImage(160, 120, QImage::Format_RGB32).sizeInBytes()));
  controller->updateTiles();
  drainMainQueue();
  QScrollBar* bar = controller->scrollView()->verticalScrollBar();
  // The hundred tiles make fifty lines of about 268 each at this width, some 13,400 in all, so the
  // scrolling passes far more pictures than the cache may keep.
  ASSERT_GT(bar->maximum(), 10 * bar->pageStep());
  // Going down a page at a time brings the tiles into sight one screen after another, and waiting
  // at each stop lets their pictures load and push older ones out.
  for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
    bar->setValue(value);
    waitForPictures();
  }
  const auto pictures = ScaledPictureCache::shared();
  // At four bytes a pixel one picture takes 160 x 120 x 4 = 76,800 bytes, so the limit set above
  // is 768,000.
  EXPECT_LE(pictures->cost(), pictures->costLimit());
  EXPECT_LE(pictures->count(), 10);
  const auto shown = controller->collectionView().visibleItems();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().row, 99);
  // The last pictures shown must not be among those dropped to keep within the limit.
  EXPECT_TRUE(tileAt(99)->hasImage()) << "the tiles in sight still show theirs";
}

}  // namespace objects_near_by_view_controller_test
