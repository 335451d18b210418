#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

// Small texts the screens share.
namespace TextExtensions {

// "m:ss" from whole seconds, cut toward zero: 75 seconds read "1:15".
QString durationText(double seconds);
// One two-digit lower-case hexadecimal text per byte, in order.
QStringList hexByteStrings(const QByteArray& bytes);
// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits: the form the server
// expects a password in at login.
QString md5(const QString& text);
// The width of the text on one line in the font, for labels sized to their text.
int boundingWidth(const QString& text, const QFont& font);

}  // namespace TextExtensions
