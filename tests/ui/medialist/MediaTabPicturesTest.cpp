#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "support/UserGestures.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryEditorModel.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

namespace media_tab_pictures_test {

namespace {

constexpr int photoCount = 30;
// Photos as a camera takes them, far larger than a row's picture.
constexpr QSize photoSize{1600, 1200};

QString photoId(int index) { return QStringLiteral("PIC-%1").arg(index, 2, 10, QLatin1Char('0')); }
QColor colourOf(int index) { return QColor::fromHsv(index * 37 % 360, 220, 200); }

bool alike(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
}

// What a row in sight shows: its widget, the picture drawn there and that picture's colour.
struct ShownRow {
  MediaEntryListCell* cell = nullptr;
  qint64 pictureKey = 0;
  QColor colour;
};

// The user's object "ALBUM" of thirty photos "PIC-00" onwards, each a picture entry of its own, open in the object
// editor's media tab in a phone-sized window.
class MediaTabPicturesTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  void SetUp() override {
    TagEditorFixture::SetUp();
    std::vector<PreviewObjects::Entry> entries;
    for (int index = 0; index < photoCount; ++index) {
      ASSERT_NO_FATAL_FAILURE(PreviewObjects::writePicture("F-" + photoId(index), colourOf(index), photoSize));
      entries.push_back({photoId(index),
                         {{"MediaType", "avatar"}, {"Description", QStringLiteral("View %1").arg(index)}},
                         "",
                         "F-" + photoId(index)});
    }
    object = own("ALBUM", {{"Description", "Harbour album"}}, entries);
    editor = ObjectTabBarController::create(object);
    push(editor, {360, 640});
  }
  void TearDown() override {
    AlertQueue::sequenced().clear();
    ObjectEditorFixture::TearDown();
  }
  MediaContainerViewController& tab() const {
    return *std::static_pointer_cast<MediaContainerViewController>(editor->viewControllers()[ObjectTabBarController::mediaTab]);
  }
  TableView& table() const { return *tab().table(); }
  QString entryAt(const IndexPath& row) const {
    const auto entry = tab().model().entry(row);
    return entry ? entry->mediaId() : QString();
  }
  int indexOf(const QString& mediaId) const { return mediaId.mid(4).toInt(); }
  // The rows in sight by the entry each shows, read without laying the list out again.
  std::map<QString, ShownRow> shownRows() const {
    std::map<QString, ShownRow> rows;
    for (const IndexPath& row : table().visibleRows()) {
      auto* cell = dynamic_cast<MediaEntryListCell*>(table().cellForRow(row));
      if (!cell) continue;
      const QPixmap picture = cell->avatarView()->pixmap();
      const QImage drawn = picture.toImage();
      rows[entryAt(row)] = {cell, picture.cacheKey(),
                            drawn.isNull() ? QColor() : drawn.pixelColor(drawn.width() / 2, drawn.height() / 2)};
    }
    return rows;
  }
  void expectEveryRowShowsItsPhoto() const {
    const auto rows = shownRows();
    EXPECT_GE(rows.size(), 5u);
    for (const auto& [mediaId, row] : rows) {
      SCOPED_TRACE(mediaId.toStdString());
      EXPECT_TRUE(row.cell->shownIconName().isEmpty());
      EXPECT_TRUE(alike(row.colour, colourOf(indexOf(mediaId)))) << row.colour.name().toStdString();
    }
  }
  QPoint centreInSight(const QString& mediaId) const {
    for (const IndexPath& row : table().visibleRows()) {
      if (entryAt(row) == mediaId)
        return table().rectForRow(row).center() - QPoint(0, table().verticalScrollBar()->value());
    }
    ADD_FAILURE() << mediaId.toStdString() << " not in sight";
    return {};
  }

  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<ObjectTabBarController> editor;
};

}  // namespace

// The tab opens at once on the kind's icon in every row; each photo comes decoded at the row's size, off the main
// thread, and so do those of the rows the wheel brings into sight.
TEST_F(MediaTabPicturesTest, TheRowsShowTheirPhotosDecodedAtRowSizeOffTheMainThread) {
  QTest::mouseClick(editor->tabButtons()[ObjectTabBarController::mediaTab], Qt::LeftButton);
  table().layoutRows();
  const QString icon = MediaEntryEditorModel::iconName(MediaEntryData::MediaType::avatar);
  const auto opened = shownRows();
  ASSERT_GE(opened.size(), 5u);
  for (const auto& [mediaId, row] : opened) {
    EXPECT_EQ(row.cell->shownIconName(), icon) << mediaId.toStdString() << " was decoded on the main thread";
  }
  waitForPictures();
  expectEveryRowShowsItsPhoto();

  UserGestures::turnWheel(*table().viewport(), -40);
  table().layoutRows();
  ASSERT_TRUE(shownRows().count(photoId(photoCount - 1))) << "the wheel reaches the last row";
  waitForPictures();
  expectEveryRowShowsItsPhoto();
  // A row's picture covers 44 points: the photo's 1600 x 1200 at an eighth is still larger, and is scaled down.
  EXPECT_LE(ScaledPictureCache::shared()->cost(), photoCount * 4 * 59 * 44) << "decoded at the row's size";
}

// A dragged row and a removed one change only the rows between: every other row keeps its widget and the picture it
// drew, and the rows that changed show their photos at once, from the pictures already decoded.
TEST_F(MediaTabPicturesTest, ADragOrARemovalRedrawsOnlyTheRowsItMoved) {
  QTest::mouseClick(editor->tabButtons()[ObjectTabBarController::mediaTab], Qt::LeftButton);
  drainMainQueue();
  const auto settle = [this] {
    drainMainQueue();
    table().layoutRows();
    waitForPictures();
  };
  editor->rightBarButtonItems().front().handler();
  settle();
  const auto checkRows = [this](const std::map<QString, ShownRow>& before, const QStringList& moved) {
    for (const auto& [mediaId, row] : shownRows()) {
      // A row that only now comes into sight waits for its photo as any row does.
      if (!before.count(mediaId)) continue;
      SCOPED_TRACE(mediaId.toStdString());
      EXPECT_TRUE(alike(row.colour, colourOf(indexOf(mediaId)))) << row.colour.name().toStdString();
      if (moved.contains(mediaId)) continue;
      EXPECT_EQ(row.cell, before.at(mediaId).cell) << "a row that stayed got another widget";
      EXPECT_EQ(row.pictureKey, before.at(mediaId).pictureKey) << "a row that stayed drew its picture anew";
    }
  };

  // The sixth photo onto the third: the third to the fifth move down one row.
  const auto beforeDrag = shownRows();
  const QPoint from = centreInSight(photoId(5));
  const QPoint to = centreInSight(photoId(2));
  QTest::mousePress(table().viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(table().viewport(), from + (to - from) / 2);
  QTest::mouseMove(table().viewport(), to);
  QTest::mouseRelease(table().viewport(), Qt::LeftButton, {}, to);
  ASSERT_EQ(entryAt({2, 0}), photoId(5)) << "the drag landed";
  checkRows(beforeDrag, {photoId(2), photoId(3), photoId(4), photoId(5)});

  // The fifth row removed through its swipe action: every row below it moves up.
  editor->rightBarButtonItems().front().handler();
  settle();
  const auto beforeRemoval = shownRows();
  QStringList below;
  for (const IndexPath& row : table().visibleRows()) {
    if (row.section >= 4) below << entryAt(row);
  }
  ASSERT_EQ(below.value(0), photoId(3));
  UserGestures::swipeRow(table(), {4, 0}, -120);
  QPushButton* remove = nullptr;
  for (QPushButton* button : table().actionsView()->buttons()) {
    if (button->text() == "Remove") remove = button;
  }
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  const auto confirmation = currentAlert();
  ASSERT_TRUE(confirmation);
  confirmation->tapAction(1);
  ASSERT_EQ(entryAt({4, 0}), photoId(4)) << "the row below moved up";
  checkRows(beforeRemoval, below);
}

}  // namespace media_tab_pictures_test
