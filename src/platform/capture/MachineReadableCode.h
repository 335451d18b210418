#pragma once

#include <QList>
#include <QPointF>
#include <QString>

// One code read from a frame: what the capture session's code output reports.
struct MachineReadableCode {
  enum class Type { ean13, qr };

  Type type = Type::qr;
  QString text;
  // The code's outline in the pixels of the frame it was read from.
  QList<QPointF> corners;
};
