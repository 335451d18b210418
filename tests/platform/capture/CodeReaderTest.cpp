/*
 * Checks CodeReader on drawn frames: a code image is placed on a white frame of 720 by 1280
 * pixels, read back, and compared by type, text and corners. Corner positions are compared through
 * their bounding rectangle, so the order in which the reader lists them does not matter.
 */
#include "platform/capture/CodeReader.h"

#include "platform/capture/CodeImages.h"

#include <QPolygonF>

#include <gtest/gtest.h>

namespace code_reader_test {

namespace {

QRectF boundsOf(const QList<QPointF>& points) { return QPolygonF(points).boundingRect(); }

void expectNear(QPointF actual, QPointF expected, double tolerance) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

}  // namespace

TEST(CodeReaderTest, ReadsQrCodesWithTheirTextAndCorners) {
  struct Case {
    QString file;
    QString text;
  };
  const std::vector<Case> cases{
      {QStringLiteral("qr-object-id.png"), QStringLiteral("OBJ-TEST-0001")},
      {QStringLiteral("qr-https-link.png"), QStringLiteral("https://example.org/guide/OBJ-TEST-0002")},
      {QStringLiteral("qr-utf8-text.png"), QStringLiteral("Café-42")},
      {QStringLiteral("qr-utf8-kana.png"), QStringLiteral("東京-7")},
      {QStringLiteral("qr-latin1-text.png"), QStringLiteral("Café-42")},
  };
  // One reader takes all the frames in turn, so a result carried over from an earlier frame would
  // break the count or the text.
  CodeReader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QImage code = CodeImages::qrFixture(c.file);
    ASSERT_FALSE(code.isNull());
    // Away from the origin, the corners must be in frame coordinates: the symbol's top left is
    // expected near (216, 316).
    const QPoint at(200, 300);
    const auto codes = reader.read(CodeImages::frameWith(code, at, QSize(720, 1280)));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].type, MachineReadableCode::Type::qr);
    EXPECT_EQ(codes[0].text, c.text);
    ASSERT_EQ(codes[0].corners.size(), 4);
    // The fixtures have a quiet zone of 16 pixels on every side.
    const QRectF symbol = QRectF(at, code.size()).adjusted(16, 16, -16, -16);
    const QRectF bounds = boundsOf(codes[0].corners);
    expectNear(bounds.topLeft(), symbol.topLeft(), 2);
    expectNear(bounds.bottomRight(), symbol.bottomRight(), 2);
  }
}

TEST(CodeReaderTest, ReadsAnEan13CodeWithinTheBarsItCrossed) {
  const QImage code = CodeImages::ean13(QStringLiteral("4006381333931"), 3, 160);
  const QPoint at(120, 500);
  CodeReader reader;
  const auto codes = reader.read(CodeImages::frameWith(code, at, QSize(720, 1280)));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].type, MachineReadableCode::Type::ean13);
  EXPECT_EQ(codes[0].text, QStringLiteral("4006381333931"));
  ASSERT_EQ(codes[0].corners.size(), 4);
  // The quiet zone is 11 modules of 3 pixels, 33 on each side. The 95 modules of bars are 285
  // pixels wide and run from x = 153 to 438.
  const QRectF bars = QRectF(at, code.size()).adjusted(11 * 3, 0, -11 * 3, 0);
  const QRectF bounds = boundsOf(codes[0].corners);
  EXPECT_TRUE(bars.adjusted(-2, -2, 2, 2).contains(bounds));
  // Across the bars nearly the full width is required, over 256 pixels. Along them the pattern is
  // the same at every height, so more than half of the 160 pixels is enough.
  EXPECT_GT(bounds.width(), bars.width() * 0.9);
  EXPECT_GT(bounds.height(), bars.height() * 0.5);
}

TEST(CodeReaderTest, FindsNothingWhereThereIsNoCode) {
  CodeReader reader;
  QImage blank(720, 1280, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_TRUE(reader.read(blank).empty());
  // A null image is accepted as well and gives an empty result.
  EXPECT_TRUE(reader.read(QImage()).empty());
}

}  // namespace code_reader_test
