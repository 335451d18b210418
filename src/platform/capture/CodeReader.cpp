#include "platform/capture/CodeReader.h"

#include <QPolygonF>
#include <QStringDecoder>

#include <zbar.h>

struct CodeReader::Scanner {
  zbar::ImageScanner scanner;
};

namespace {

// QR codes carry bytes; ZBar's own guess of their encoding takes UTF-8 text for Shift-JIS, so it hands the
// bytes over as they are and UTF-8, what every current writer uses, is tried first.
QString codeText(const std::string& data) {
  const QByteArray bytes = QByteArray::fromStdString(data);
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

QList<QPointF> locationPoints(const zbar::Symbol& symbol) {
  QList<QPointF> points;
  for (int i = 0; i < symbol.get_location_size(); ++i)
    points.append(QPointF(symbol.get_location_x(i), symbol.get_location_y(i)));
  return points;
}

// A bar code is located by the scan lines that crossed it; its outline is the rectangle around them.
QList<QPointF> boundingCorners(const QList<QPointF>& points) {
  if (points.isEmpty()) return {};
  const QRectF box = QPolygonF(points).boundingRect();
  return {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
}

}  // namespace

CodeReader::CodeReader() : _scanner(std::make_unique<Scanner>()) {
  _scanner->scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  _scanner->scanner.set_config(zbar::ZBAR_EAN13, zbar::ZBAR_CFG_ENABLE, 1);
  _scanner->scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  _scanner->scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
}

CodeReader::~CodeReader() = default;

std::vector<MachineReadableCode> CodeReader::read(const QImage& frame) {
  if (frame.isNull()) return {};
  const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
  const int width = gray.width();
  const int height = gray.height();
  QByteArray luminance(qsizetype(width) * height, Qt::Uninitialized);
  for (int y = 0; y < height; ++y) memcpy(luminance.data() + qsizetype(y) * width, gray.constScanLine(y), width);

  zbar::Image image(unsigned(width), unsigned(height), "Y800", luminance.constData(),
                    unsigned(luminance.size()));
  _scanner->scanner.scan(image);
  std::vector<MachineReadableCode> codes;
  for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol) {
    const bool isQr = symbol->get_type() == zbar::ZBAR_QRCODE;
    if (!isQr && symbol->get_type() != zbar::ZBAR_EAN13) continue;
    MachineReadableCode code;
    code.type = isQr ? MachineReadableCode::Type::qr : MachineReadableCode::Type::ean13;
    code.text = codeText(symbol->get_data());
    code.corners = isQr ? locationPoints(*symbol) : boundingCorners(locationPoints(*symbol));
    codes.push_back(std::move(code));
  }
  return codes;
}
