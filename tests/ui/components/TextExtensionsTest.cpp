/*
 * Checks the text helpers one by one: durations, MD5 digests, hex digits of bytes and the width of
 * a text in a font. The tests share no state; the first two run tables of inputs and expected
 * texts.
 */
#include "ui/components/TextExtensions.h"

#include <QApplication>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace text_extensions_test {

TEST(TextExtensionsTest, DurationsReadAsMinutesAndTwoDigitSeconds) {
  // Fractions are cut off, so 59.9 stays at 0:59 instead of rounding up to 1:00. Minutes are not
  // padded, seconds are. NaN and infinity have no number of seconds and read as zero.
  const std::vector<std::pair<double, const char*>> cases{
      {75, "1:15"},
      {200, "3:20"},
      {5, "0:05"},
      {0, "0:00"},
      {59.9, "0:59"},
      {600, "10:00"},
      {60, "1:00"},
      {3599, "59:59"},
      {std::nan(""), "0:00"},
      {std::numeric_limits<double>::infinity(), "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TextExtensions::durationText(seconds), text) << seconds;
}

TEST(TextExtensionsTest, Md5IsTheDigestOfTheUtf8BytesInLowerCaseHex) {
  const std::vector<std::pair<QString, const char*>> cases{
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {QString::fromUtf8("\xc3\xa4"), "8419b71c87a225a2c70b50486fbee545"},  // one letter, two UTF-8 bytes
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(TextExtensions::md5(text), digest) << text.toStdString();
}

TEST(TextExtensionsTest, EveryByteBecomesTwoLowerCaseDigits) {
  // The bytes 00 and 0f show that a leading zero is kept.
  EXPECT_EQ(TextExtensions::hexByteStrings(QByteArray::fromHex("000fa0ff")), (QStringList{"00", "0f", "a0", "ff"}));
  EXPECT_TRUE(TextExtensions::hexByteStrings({}).isEmpty());
}

TEST(TextExtensionsTest, ALongerTextIsWider) {
  const QFont font = QApplication::font();
  EXPECT_GT(TextExtensions::boundingWidth("12345", font), TextExtensions::boundingWidth("1", font));
  // An empty text has no width at all, not even a margin.
  EXPECT_EQ(TextExtensions::boundingWidth("", font), 0);
}

}  // namespace text_extensions_test
