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

// A tile's title may take two lines: it wraps at a word, and only what does not fit on the second line is
// elided. The label is two lines high whatever its text, so that the tiles of a row line up.
TEST(ElidedLabelTest, ATitleOfTwoLinesWrapsAtAWordAndElidesOnlyItsSecondLine) {
  struct Case {
    QString text;
    int width;
    qsizetype lines;
    bool elided;
  };
  const Case cases[] = {
      {"Courtyard Fountain", 600, 1, false},
      {"Courtyard Fountain", 110, 2, false},
      {"Room of the old masters and their pupils from the north", 110, 2, true},
      {"Supercalifragilisticexpialidocious", 60, 2, true},
      {"", 110, 1, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text.toStdString());
    ElidedLabel label;
    label.setMaximumLineCount(2);
    label.setText(test.text);
    label.resize(test.width, label.sizeHint().height());
    const QStringList shown = label.shownText().split('\n');
    ASSERT_EQ(shown.size(), test.lines) << label.shownText().toStdString();
    for (const QString& line : shown) EXPECT_LE(label.fontMetrics().horizontalAdvance(line), test.width);
    EXPECT_EQ(shown.back().endsWith(QChar(0x2026)), test.elided) << shown.back().toStdString();
    if (shown.size() == 2 && test.text.contains(' ')) {
      EXPECT_TRUE(test.text.startsWith(shown.front() + ' ')) << "the first line ends at a word";
    }
    EXPECT_EQ(label.text(), test.text);
    EXPECT_EQ(label.sizeHint().height(), 2 * label.fontMetrics().lineSpacing());
  }
}

}  // namespace elided_label_test
