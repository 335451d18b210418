#include "ui/components/BrowserViewController.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"
#include "platform/ui/Window.h"
#include "platform/app/SharedInstance.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace browser_view_controller_test {

namespace {

class Home : public ViewController {};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(navigation);
    window.show();
    browser->finalHandler = [this](bool confirmed) { answers.push_back(confirmed); };
  }
  void open() { navigation->pushViewController(browser, false); }

  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<Home>());
  std::shared_ptr<BrowserViewController> browser = BrowserViewController::create();
  std::vector<bool> answers;
};

}  // namespace

TEST_F(BrowserTest, TheConfirmationBarShowsOnlyWhenAsked) {
  for (const bool asked : {false, true}) {
    const auto screen = BrowserViewController::create();
    screen->showLicenseConfirmation = asked;
    navigation->pushViewController(screen, false);
    EXPECT_EQ(screen->confirmationFrame()->isVisible(), asked);
    EXPECT_EQ(screen->confirmationButton()->text(), "Accept terms");
    if (asked) Screenshots::saveAtPhoneSizes(window, "BrowserViewController", "confirmation");
    navigation->popViewController(false);
  }
}

TEST_F(BrowserTest, ConfirmingAnswersTrueOnceAndClosesTheScreen) {
  browser->showLicenseConfirmation = true;
  open();
  QTest::mouseClick(browser->confirmationButton(), Qt::LeftButton);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
}

TEST_F(BrowserTest, LeavingByTheBackButtonAnswersFalseOnce) {
  open();
  QTest::mouseClick(navigation->navigationBar()->backButton(), Qt::LeftButton);
  EXPECT_EQ(answers, std::vector<bool>{false});
}

// The guide presents the page over its home, outside any navigation stack: it has a way back of its own.
TEST_F(BrowserTest, APresentedPageIsLeftByItsCloseButtonByEscapeOrByConfirming) {
  struct Case {
    const char* name;
    std::function<void(BrowserViewController&)> leave;
    std::vector<bool> answers;
  };
  const std::vector<Case> cases{
      {"close button",
       [](BrowserViewController& page) { QTest::mouseClick(page.closeBar()->rightButtons().at(0), Qt::LeftButton); },
       {false}},
      {"Escape", [](BrowserViewController& page) { QTest::keyClick(page.webBrowser(), Qt::Key_Escape); }, {false}},
      {"confirmation",
       [](BrowserViewController& page) { QTest::mouseClick(page.confirmationButton(), Qt::LeftButton); },
       {true}}};
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    const auto page = BrowserViewController::create();
    page->showLicenseConfirmation = true;
    page->finalHandler = [this](bool confirmed) { answers.push_back(confirmed); };
    const auto home = navigation->topViewController();
    home->present(page, ViewController::Presentation::fullScreen, false);
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(page->closeBar()->isVisible());
    ASSERT_EQ(page->closeBar()->rightButtons().size(), 1u);
    EXPECT_EQ(page->closeBar()->rightButtons().at(0)->text(), "Done");
    if (&c == &cases.front()) Screenshots::saveAtPhoneSizes(window, "BrowserViewController", "presented");
    c.leave(*page);
    EXPECT_TRUE(waitUntil([&] { return !home->presentedViewController(); }));
    EXPECT_EQ(answers, c.answers);
  }
}

TEST_F(BrowserTest, InANavigationStackTheBackButtonStandsForTheCloseButton) {
  open();
  EXPECT_FALSE(browser->closeBar()->isVisible());
  EXPECT_TRUE(navigation->navigationBar()->backButton()->isVisible());
}

TEST_F(BrowserTest, WithoutAHandlerConfirmingOnlyCloses) {
  browser->finalHandler = nullptr;
  browser->showLicenseConfirmation = true;
  open();
  browser->onConfirmationClicked();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_TRUE(answers.empty());
}

TEST_F(BrowserTest, OnlyWebAddressesAreLoaded) {
  const LogCapture log;
  browser->currentUrl = QUrl("file:///etc/passwd");
  open();
  EXPECT_FALSE(browser->webBrowser()->hasEngine());
  EXPECT_FALSE(browser->activityIndicator()->isVisible());
  EXPECT_TRUE(log.contains("Web page refused: file:///etc/passwd"));
  struct Case {
    const char* url;
    bool loadable;
  };
  const std::vector<Case> cases{{"https://example.org/terms", true}, {"http://example.org", true},
                                {"HTTPS://example.org", true},       {"file:///etc/passwd", false},
                                {"javascript:alert(1)", false},      {"data:text/html,<b>x</b>", false},
                                {"ftp://example.org", false},        {"https://", false}};
  for (const Case& test : cases) EXPECT_EQ(WebView::isLoadable(QUrl(test.url)), test.loadable) << test.url;
}

// A page the guide shows comes from the server: its links go where the guide's other links may go, and only when
// the visitor taps them.
TEST_F(BrowserTest, ALinkInAShownPageLeavesOnlyForTheWebOrByTheGuidesRule) {
  const auto opener = std::make_shared<RecordingUrlOpener>();
  SharedInstance<UrlOpener>::replace(opener);
  const LogCapture log;
  struct Case {
    const char* url;
    bool tapped;
    bool mainFrame;
    bool followed;
    bool handedOn;
    const char* logged;
  };
  const std::vector<Case> cases{
      {"https://example.org/more", true, true, true, false, nullptr},
      {"http://example.org/frame", false, false, true, false, nullptr},
      {"mailto:guide@example.org", true, true, false, true, nullptr},
      {"tel:+49301234", true, true, false, true, nullptr},
      {"mailto:guide@example.org?subject=script", false, true, false, false,
       "Web page refused: mailto:guide@example.org?subject=script"},
      {"ssh://ada:secret@example.org/", true, true, false, false, "Web page refused: ssh://example.org/"},
      {"file:///etc/passwd", true, true, false, false, "Web page refused: file:///etc/passwd"},
      {"steam://run/1", true, true, false, false, "Web page refused: steam://run/1"},
      {"about:blank", false, false, true, false, nullptr},
      {"about:blank", true, true, false, false, "Web page refused: about:blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opener->opened.clear();
    const qsizetype linesBefore = log.lines().size();
    EXPECT_EQ(WebView::admitsNavigation(QUrl(c.url), c.tapped, c.mainFrame), c.followed);
    EXPECT_EQ(opener->opened, c.handedOn ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{});
    const QStringList lines = log.lines().mid(linesBefore);
    EXPECT_EQ(lines, c.logged ? QStringList{c.logged} : QStringList{});
  }
  SharedInstance<UrlOpener>::reset();
}

}  // namespace browser_view_controller_test
