#pragma once

#include "platform/LoopbackHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

// Tiles a loopback server hands out in place of a real tile server: one colour, framed, with the tile's
// address written on it.
namespace GeneratedTiles {

inline const QColor tileColour(120, 190, 130);

inline QByteArray tilePng(const QString& address) {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(tileColour);
  QPainter painter(&image);
  painter.setPen(QColor(40, 80, 40));
  painter.drawRect(0, 0, 255, 255);
  painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, address);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A PNG of one colour, of any size: what a server that sends no tile of the usual size sends.
inline QByteArray plainPng(QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline LoopbackHttpServer::Response serveTile(const QString& path) { return {200, "image/png", tilePng(path)}; }

inline QString urlTemplate(const LoopbackHttpServer& server) {
  return server.url().toString() + QStringLiteral("/{z}/{x}/{y}.png");
}

}  // namespace GeneratedTiles
