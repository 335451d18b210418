#include "platform/ui/FittedTextView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fitted_text_view_test {

// A text in a scrolling page is as tall as its lines at the width it gets, and grows when the text does.
TEST(FittedTextViewTest, ItsHeightFollowsItsTextAndWidth) {
  FittedTextView view;
  const int empty = view.heightForWidth(360);
  view.setPlainText(QString("A lantern lit the streets at night. ").repeated(20));
  const int narrow = view.heightForWidth(200);
  const int wide = view.heightForWidth(430);
  EXPECT_GT(wide, empty);
  EXPECT_GT(narrow, wide);
  EXPECT_TRUE(view.hasHeightForWidth());
  view.resize(430, wide);
  EXPECT_EQ(view.heightForWidth(430), wide) << "measuring leaves the text's own layout alone";
}

}  // namespace fitted_text_view_test
