/*
 * Feeds the avatar strip cell an object with media entries of many kinds and checks which become
 * pages, how pages turn, and when a single picture or a text takes the strip's place. Most tests
 * bind a section of ids to the cell, change the section, the model or a shared manager, drain the
 * main queue so that the change arrives, and then read the cell's widgets. Tests that look at
 * pixels also wait for the pictures, which are decoded separately. The last test goes through a
 * whole preview table instead and saves screenshots.
 */
#include "ui/preview/ObjectAvatarsCell.h"

#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/PageIndicator.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace object_avatars_cell_test {

namespace {

using Entry = PreviewObjects::Entry;

// Photos as a camera takes them, far larger than the strip.
constexpr QSize photoSize{1600, 1200};

// The hue steps by 29 degrees, so twelve photos get hues from 0 to 319 without wrapping. At this
// saturation and value one step moves the summed channels by roughly 80, well beyond the tolerance
// of alike(), so a neighbour's photo cannot pass for the right one.
QColor colourOf(int index) { return QColor::fromHsv(index * 29 % 360, 220, 200); }

bool alike(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
}

// Presses on the strip, moves and lets go, as a swipe does.
void dragStrip(ObjectAvatarsCell& cell, int fromX, int toX) {
  QWidget* strip = cell.scrollView()->viewport();
  QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(fromX, 100));
  // The move is built by hand so that it reports the left button as held down: a move has no
  // button of its own, and the held ones travel in the second button argument.
  QMouseEvent move(QEvent::MouseMove, QPointF(toX, 100), strip->mapToGlobal(QPointF(toX, 100)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(strip, &move);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(toX, 100));
}

// The page views the strip holds, by the page each stands for.
std::map<int, QLabel*> pageViews(const ObjectAvatarsCell& cell) {
  std::map<int, QLabel*> pages;
  // Pages lie side by side, so the left edge gives the number: x 720 at width 360 is page 2. The
  // lower bound of 1 keeps a view without a width from dividing by zero, and only direct children
  // count, so a label nested inside a page is not taken for one.
  for (QLabel* page : cell.scrollView()->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    pages[page->x() / std::max(1, page->width())] = page;
  return pages;
}

// Samples the middle pixel, which is enough where pictures are told apart by colour alone. A page
// without a picture yet gives an invalid colour instead of a read outside the image.
QColor shownColour(const QLabel& page) {
  const QImage shown = page.pixmap().toImage();
  return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// An object with three pictures (a plain avatar, a web link and a related object), a plan in German, a
// picture still downloading, a spoken text that names a picture of its own, and entries that are no pictures.
class ObjectAvatarsCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsManager::shared()->setCurrentLanguageId("en");
    PreviewObjects::writePicture("F-RED", QColor(200, 60, 60));
    PreviewObjects::writePicture("F-GREEN", QColor(60, 160, 90));
    PreviewObjects::writePicture("F-BLUE", QColor(60, 90, 200));
    PreviewObjects::writePicture("F-GOLD", QColor(220, 180, 40));
    // The last value of an entry is its picture's file. F-NOT-YET is named but never written,
    // while NO-FILE names none at all; the strip treats the two differently. DETAIL is reached
    // only through the AvatarMediaId of SPEAK, as no test binds it as a page.
    object = PreviewObjects::make(
        "OBJ", {{"Description", "Night watch"}},
        {{"AVATAR", {{"MediaType", "avatar"}, {"Description", "The painting"}}, {}, "F-RED"},
         {"LINK", {{"MediaType", "webLink"}, {"Description", "Museum site"}, {"LinkUrl", "https://example.org"}}, {}, "F-GREEN"},
         {"RELATED", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "OTHER"}}, {}, "F-BLUE"},
         {"PLAN-DE", {{"MediaType", "plan"}, {"Language", "de"}}, {}, "F-GOLD"},
         {"ICON-ANY", {{"MediaType", "icon"}, {"Language", "de"}, {"IgnoreLang", "true"}}, {}, "F-GOLD"},
         {"LOADING", {{"MediaType", "avatar"}}, {}, "F-NOT-YET"},
         {"NO-FILE", {{"MediaType", "avatar"}}},
         {"SPEAK", {{"MediaType", "speak"}, {"AvatarMediaId", "DETAIL"}}, {}, "F-RED"},
         {"TEXT", {{"MediaType", "textDoc"}}, {}, "F-RED"},
         {"UNTYPED", {}, {}, "F-RED"},
         {"DETAIL", {{"MediaType", "avatar"}, {"Description", "A detail"}, {"IgnoreLang", "true"}}, {}, "F-GOLD"}});
    // The width of 360 is the page width that the drag distances and the decoded sizes below count
    // on. The cell must be shown, as isVisible() is false for every child of a hidden window.
    cell->resize(360, 240);
    cell->show();
  }
  // Each call appends a new section to the model and binds the cell to it, so a second call in one
  // test leaves the earlier section in the model. The callback only notes the picked id.
  std::shared_ptr<PreviewDataModel::CellData> bind(const QStringList& ids, bool isMainSection = true) {
    auto data = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::avatar, object, model, isMainSection,
                                                   [this](const QString& id) {
                                                     picked.append(id);
                                                     return false;
                                                   });
    data->setIds(ids);
    model->appendSection(data);
    cell->bind(data);
    return data;
  }

  TemporaryHome home;
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::unique_ptr<ObjectAvatarsCell> cell{SmartCell::make<ObjectAvatarsCell>()};
  QStringList picked;
  const QStringList all{"AVATAR", "LINK",  "RELATED", "PLAN-DE", "ICON-ANY", "LOADING",
                        "NO-FILE", "SPEAK", "TEXT",    "UNTYPED", "MISSING"};
};

}  // namespace

// Of eleven ids five stay. PLAN-DE drops out because its language is not the current one, ICON-ANY
// is German too but ignores the language, and LOADING keeps its page although its file is not
// there yet.
TEST_F(ObjectAvatarsCellTest, OnlyPicturesWithAFileInTheLanguageArePages) {
  bind(all);
  EXPECT_EQ(cell->pageMediaIds(), (QStringList{"AVATAR", "LINK", "RELATED", "ICON-ANY", "LOADING"}));
  EXPECT_EQ(cell->pageControl()->numberOfPages(), 5);
  SettingsManager::shared()->setCurrentLanguageId("de");
  SettingsManager::shared()->markChanged(false, false);
  drainMainQueue();
  EXPECT_TRUE(cell->pageMediaIds().contains("PLAN-DE")) << "any settings change rebuilds at once";
}

TEST_F(ObjectAvatarsCellTest, OnePictureHasNoDotsThreeHaveThree) {
  bind({"AVATAR"});
  EXPECT_EQ(cell->pageControl()->numberOfPages(), 0);
  EXPECT_EQ(cell->currentMediaId(), "AVATAR");
  bind({"AVATAR", "LINK", "RELATED"});
  EXPECT_EQ(cell->pageControl()->numberOfPages(), 3);
}

TEST_F(ObjectAvatarsCellTest, ARebuildKeepsThePageInView) {
  const auto data = bind({"AVATAR", "LINK", "RELATED"});
  cell->showPage(1, false);
  EXPECT_EQ(cell->pageControl()->currentPage(), 1);
  EXPECT_EQ(cell->currentMediaId(), "LINK");
  // LINK moves from index 1 to index 2. The page is found again by its media id: keeping the index
  // would show AVATAR, and starting over would show RELATED.
  data->setIds({"RELATED", "AVATAR", "LINK"});
  data->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->currentMediaId(), "LINK");
  EXPECT_EQ(cell->pageControl()->currentPage(), 2);
}

TEST_F(ObjectAvatarsCellTest, TheOpenButtonFollowsThePageAndOpensWebLinksAndRelatedObjects) {
  bind({"AVATAR", "LINK", "RELATED"});
  struct Case {
    int page;
    bool button;
    QString title;
  };
  // An empty title means that the title is not checked: RELATED has no description of its own.
  const std::vector<Case> cases{{0, false, "The painting"}, {1, true, "Museum site"}, {2, true, ""}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.page);
    cell->showPage(test.page, false);
    EXPECT_EQ(cell->playButton()->isVisible(), test.button);
    if (!test.title.isEmpty()) {
      EXPECT_EQ(cell->majorLabel()->text(), test.title);
    }
  }
  cell->showPage(1, false);
  cell->playButton()->click();
  EXPECT_EQ(picked, QStringList{"LINK"});
}

TEST_F(ObjectAvatarsCellTest, DraggingTheStripTurnsOnePageAtATime) {
  bind({"AVATAR", "LINK", "RELATED"});
  struct Case {
    const char* name;
    int fromX;
    int toX;
    int page;
    bool button;
  };
  // The cases build on each other, each starting from the page the one before left, so their order
  // matters. Of a page 360 wide, 240 pixels turn it and 20 do not; 350 pixels still turn only from
  // page 1 to page 2.
  const std::vector<Case> cases{
      {"to the left: the next page, a web link", 300, 60, 1, true},
      {"a little: the same page", 300, 280, 1, true},
      {"far to the left: one page only", 350, 0, 2, true},
      {"past the last page: it stays", 300, 60, 2, true},
      {"to the right: back", 60, 300, 1, true},
      {"back to the plain picture", 60, 300, 0, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    dragStrip(*cell, test.fromX, test.toX);
    EXPECT_EQ(cell->pageControl()->currentPage(), test.page);
    EXPECT_EQ(cell->scrollView()->horizontalScrollBar()->value(), test.page * cell->width());
    EXPECT_EQ(cell->playButton()->isVisible(), test.button);
  }
}

// Twelve photos far larger than the strip: only the page in view and its neighbours have a view and a picture, each
// decoded at the page's size off the main thread, and every page turned to with the mouse shows its own photo.
TEST_F(ObjectAvatarsCellTest, OnlyThePagesInSightHoldPicturesDecodedAtTheirSize) {
  constexpr int count = 12;
  std::vector<Entry> entries;
  QStringList ids;
  for (int index = 0; index < count; ++index) {
    const QString id = QStringLiteral("PHOTO-%1").arg(index);
    ASSERT_NO_FATAL_FAILURE(PreviewObjects::writePicture("F-" + id, colourOf(index), photoSize));
    entries.push_back({id, {{"MediaType", "avatar"}}, {}, "F-" + id});
    ids << id;
  }
  // Takes the place of the object from SetUp and must come before bind(), which builds its section
  // from this member.
  object = PreviewObjects::make("ALBUM", {{"Description", "Harbour album"}}, entries);
  bind(ids);
  ASSERT_EQ(cell->pageMediaIds(), ids);
  // Looked at before any waiting: a picture present already now would have been decoded within
  // bind().
  for (const auto& [page, view] : pageViews(*cell)) {
    EXPECT_TRUE(view->pixmap().isNull()) << "page " << page << " was decoded on the main thread";
  }
  for (int page = 0; page < count; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) dragStrip(*cell, 300, 60);
    ASSERT_EQ(cell->pageControl()->currentPage(), page);
    waitForPictures();
    const auto views = pageViews(*cell);
    EXPECT_LE(views.size(), 3u);
    for (const auto& [shown, view] : views) EXPECT_LE(std::abs(shown - page), 1) << "page " << shown << " out of sight";
    ASSERT_EQ(views.count(page), 1u);
    EXPECT_TRUE(alike(shownColour(*views.at(page)), colourOf(page))) << shownColour(*views.at(page)).name().toStdString();
  }
  // A 1600 by 1200 photo brought to a width of 360 is 270 high, which at 4 bytes a pixel makes
  // 388,800 bytes, or 4,665,600 for all twelve. One photo kept whole would take 7,680,000 and
  // break the limit alone.
  const qint64 pagePicture = 4 * 360 * 270;
  EXPECT_LE(ScaledPictureCache::shared()->cost(), count * pagePicture) << "decoded at the page's size, not whole";
}

TEST_F(ObjectAvatarsCellTest, ASpokenTextNamingAPictureShowsItAlone) {
  const auto data = bind({"AVATAR", "LINK", "RELATED"});
  // SPEAK is not among the bound ids; its AvatarMediaId leads to DETAIL, which is not among them
  // either. The picture is thus looked up in the object, not in the strip's pages.
  data->setSpeakToPlay("SPEAK");
  drainMainQueue();
  waitForPictures();
  EXPECT_EQ(cell->displayedFocusedMediaId(), "DETAIL");
  EXPECT_TRUE(cell->focusedAvatarView()->isVisible());
  EXPECT_FALSE(cell->pageControl()->isVisible());
  EXPECT_EQ(cell->majorLabel()->text(), "A detail");
  EXPECT_FALSE(cell->playButton()->isVisible());

  // SPEAK is still set here, yet DETAIL does not come back: the model's own choice goes first, and
  // when it has no file the strip returns.
  model->setCurrentFocusedAvatarId("NO-FILE");
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->displayedFocusedMediaId(), std::nullopt) << "a picture that cannot be loaded: the strip";
  EXPECT_TRUE(cell->pageControl()->isVisible());
}

TEST_F(ObjectAvatarsCellTest, TextModeShowsTheAlternativeTextOfTheMainSectionOnly) {
  AttributedText text;
  text.append("About the painting\n\n", AttributedText::Attributes::description);
  model->setCurrentSpeakAltText(text);
  model->setShowAltText(true);
  bind({"AVATAR"});
  EXPECT_FALSE(cell->avatarView()->isVisible());
  EXPECT_TRUE(cell->altTextView()->isVisible());
  EXPECT_EQ(cell->altTextView()->toPlainText().trimmed(), "About the painting");
  bind({"AVATAR"}, false);
  EXPECT_TRUE(cell->altTextView()->toPlainText().isEmpty());
  model->setShowAltText(false);
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_TRUE(cell->avatarView()->isVisible());
}

TEST_F(ObjectAvatarsCellTest, AnAvatarOfTheObjectRebuildsTheStrip) {
  bind({"LOADING"});
  EXPECT_EQ(cell->pageMediaIds(), QStringList{"LOADING"});
  const auto data = cell->cellData();
  // The section gets new ids but no change is announced, so the strip still shows LOADING. That
  // makes the rebuild visible: a report for the cell's own object brings in AVATAR, and one for
  // OTHER leaves the stale page.
  data->setIds({"AVATAR"});
  const auto report = [](const QString& objectId) {
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.avatarFileDownloaded(objectId, "LOADING", "F-NOT-YET"); });
    drainMainQueue();
  };
  report("OTHER");
  EXPECT_EQ(cell->pageMediaIds(), QStringList{"LOADING"});
  report("OBJ");
  EXPECT_EQ(cell->pageMediaIds(), QStringList{"AVATAR"});
}

// White titles lie on the picture's lower edge: over a white picture the shade behind their top row still gives
// 4.5:1, at both phone widths.
TEST_F(ObjectAvatarsCellTest, TheTitlesReadOverTheBrightestPicture) {
  PreviewObjects::writePicture("F-WHITE", Qt::white);
  object = PreviewObjects::make("SNOW", {{"Description", "Snow field"}},
                                {{"WHITE", {{"MediaType", "avatar"}, {"Description", "Snow at noon"}}, {}, "F-WHITE"}});
  bind({"WHITE"});
  for (const int width : {360, 430}) {
    SCOPED_TRACE(width);
    cell->resize(width, cell->heightForWidth(width));
    drainMainQueue();
    waitForPictures();
    const QImage shown = cell->grab().toImage();
    int titles = 0;
    for (QLabel* label : cell->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty() || label->palette().color(QPalette::WindowText) != Qt::white)
        continue;
      ++titles;
      SCOPED_TRACE(label->text().toStdString());
      const QPoint topLeft = label->mapTo(cell.get(), QPoint(0, 0));
      // Samples the label's top row halfway between the cell's left edge and the label, where no
      // letter is drawn: for a label starting at 16 that is column 8. A pixel inside the label
      // could hit the white text itself.
      const QColor ground = shown.pixelColor(topLeft.x() / 2, topLeft.y());
      EXPECT_GE(Contrast::ratio(Qt::white, ground), 4.5) << ground.name().toStdString();
    }
    // Without this count the loop would pass when it finds no title at all.
    EXPECT_EQ(titles, 2) << "the picture's title and the object's";
  }
}

// The strip shows the first picture with both titles whole over its lower edge and three dots; the picture
// of the spoken text stands alone, without dots; text mode shows the whole text in place of the pictures.
TEST_F(ObjectAvatarsCellTest, Pictures) {
  PreviewTable preview(model);
  const auto data = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::avatar, object, model, true, nullptr);
  data->setIds({"AVATAR", "LINK", "RELATED"});
  model->appendSection(data);
  preview.table.reloadData();
  waitForPictures();
  // Looked up anew at each use instead of kept, since the table is reloaded in between and may
  // then show another cell.
  const auto shown = [&] { return dynamic_cast<ObjectAvatarsCell*>(preview.table.cellForRow({0, 0})); };
  // ASSERT in a lambda leaves only the lambda, so the callers check shown() again before they use
  // it.
  const auto showsPicture = [&](const QStringList& titles, bool dots) {
    EXPECT_EQ(ShownText::inSight(preview.window), titles);
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
    ObjectAvatarsCell* avatars = shown();
    ASSERT_NE(avatars, nullptr);
    EXPECT_TRUE(avatars->avatarView()->isVisible());
    EXPECT_EQ(avatars->pageControl()->isVisible(), dots);
    EXPECT_FALSE(avatars->playButton()->isVisible()) << "neither picture opens anything";
    EXPECT_GT(avatars->majorLabel()->y(), avatars->avatarView()->height() / 2) << "the titles lie on the lower part";
  };
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewAvatars", "strip", [&] {
    showsPicture({"The painting", "Night watch"}, true);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(shown()->pageControl()->currentPage(), 0);
  });
  data->setSpeakToPlay("SPEAK");
  drainMainQueue();
  waitForPictures();
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewAvatars", "picture-of-the-spoken-text", [&] {
    showsPicture({"A detail", "Night watch"}, false);
    ASSERT_NE(shown(), nullptr);
    EXPECT_TRUE(shown()->focusedAvatarView()->isVisible());
    EXPECT_FALSE(shown()->focusedAvatarView()->pixmap().isNull());
  });
  AttributedText text;
  text.append("The night watch\n\n", AttributedText::Attributes::description);
  const QString story = QString("Rembrandt painted the company of captain Frans Banninck Cocq in 1642. ").repeated(4);
  text.append(story, AttributedText::Attributes::text);
  model->setCurrentSpeakAltText(text);
  model->setShowAltText(true);
  model->markChanged(false, false);
  drainMainQueue();
  preview.table.reloadData();
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewAvatars", "text-mode", [&] {
    EXPECT_EQ(ShownText::inSight(preview.window), QStringList{"The night watch\n\n" + story.trimmed()});
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList()) << "the whole text, though it cannot scroll";
    ASSERT_NE(shown(), nullptr);
    EXPECT_FALSE(shown()->avatarView()->isVisible());
  });
}

}  // namespace object_avatars_cell_test
