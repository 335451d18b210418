#include "platform/ui/ElidedLabel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace elided_label_test {

// A title too long for its width ends in an ellipsis and fits; one that fits is drawn whole; the label keeps
// the whole text either way.
TEST(ElidedLabelTest, ATooLongLineEndsInAnEllipsisAndKeepsItsWholeText) {
  struct Case {
    QString text;
    int width;
    bool elided;
  };
  const Case cases[] = {
      {"Night Watchman's Lantern", 600, false},
      {"Night Watchman's Lantern", 120, true},
      {"Night Watchman's Lantern", 0, true},
      {"", 50, false},
  };
  for (const auto& test : cases) {
    ElidedLabel label;
    label.setText(test.text);
    label.resize(test.width, label.sizeHint().height());
    const QString shown = label.shownText();
    EXPECT_EQ(label.text(), test.text);
    EXPECT_EQ(shown != test.text, test.elided) << test.width;
    if (test.elided && !shown.isEmpty()) {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), std::max(test.width, 0)) << test.width;
  }
  EXPECT_EQ(ElidedLabel().minimumSizeHint().width(), 0) << "a layout may give it any width";
}

}  // namespace elided_label_test
