/*
 * Checks how the navigation controller for sheets links itself to its root screen and which screen
 * it names as the current content. Presented content comes first; without it the top screen
 * counts, but only if it is sheet content.
 */
#include "ui/components/SheetContentNavigationController.h"

#include "platform/ui/NavigationBar.h"
#include "ui/components/SheetNavigatableContent.h"

#include <gtest/gtest.h>

namespace sheet_content_navigation_controller_test {

namespace {

// The two screens differ only in being sheet content or not, which is what decides the answers
// below.
class NearObjects : public ViewController, public SheetNavigatableContent {};
class PlainScreen : public ViewController {};

}  // namespace

TEST(SheetContentNavigationTest, TheRootKnowsItsNavigationAndNoBarShows) {
  const auto root = std::make_shared<NearObjects>();
  const auto navigation = SheetContentNavigationController::create(root);
  EXPECT_EQ(root->sheetNavigation(), navigation);
  EXPECT_TRUE(navigation->navigationBar()->isHidden());
  EXPECT_EQ(navigation->currentContent(), root);
}

TEST(SheetContentNavigationTest, TheCurrentContentIsWhatIsPresentedElseASheetScreenOnTop) {
  const auto root = std::make_shared<NearObjects>();
  const auto navigation = SheetContentNavigationController::create(root);
  navigation->pushViewController(std::make_shared<PlainScreen>(), false);
  EXPECT_EQ(navigation->currentContent(), nullptr) << "the top screen is no sheet content";
  const auto presented = std::make_shared<PlainScreen>();
  navigation->setPresentedContent(presented);
  // Asks through the protocol, as a screen would. A plain screen is accepted here because
  // presented content need not be sheet content.
  const std::shared_ptr<SheetNavigationProtocol> seenFromTheScreen = navigation;
  EXPECT_EQ(seenFromTheScreen->currentContent(), presented);
}

}  // namespace sheet_content_navigation_controller_test
