/*
 * Writes finished lines to standard output and to an optional sink, and turns text from elsewhere
 * into something that stays on one line. One mutex guards both the output and the sink, so lines
 * from several threads do not mix. The functions that clean text print nothing: the caller builds
 * its line from their results and passes it to print.
 */
#include "platform/app/Log.h"

#include <QRegularExpression>

#include <cstdio>
#include <mutex>

namespace Log {
namespace {
// Made on first use, so a line printed while other static objects are still being set up finds the
// mutex ready.
std::mutex& lineMutex() {
  static std::mutex mutex;
  return mutex;
}
Sink& currentSink() {
  static Sink sink;
  return sink;
}

QString escaped(QChar c) {
  switch (c.unicode()) {
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\t': return QStringLiteral("\\t");
    case '\\': return QStringLiteral("\\\\");
    default: return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
}

bool needsEscape(QChar c) {
  // Line and paragraph separators break lines in many viewers although they are not control characters.
  return c == QLatin1Char('\\') || c.category() == QChar::Other_Control || c.unicode() == 0x2028 ||
         c.unicode() == 0x2029;
}
}  // namespace

void print(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  // The lock is held while the sink runs and is not recursive, so a sink must not call print or
  // setSink itself.
  std::lock_guard lock(lineMutex());
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (currentSink()) currentSink()(line);
}

void setSink(Sink sink) {
  std::lock_guard lock(lineMutex());
  currentSink() = std::move(sink);
}

QString outside(QStringView text, qsizetype limit) {
  QString result;
  qsizetype shown = std::min(text.size(), limit);
  // A cut inside a surrogate pair would leave half a character, so one unit more is given up: with
  // a limit of 3 and a pair at indexes 2 and 3, two units are shown.
  if (shown < text.size() && shown > 0 && text.at(shown - 1).isHighSurrogate()) --shown;
  result.reserve(shown + 16);
  for (qsizetype i = 0; i < shown; ++i) {
    const QChar c = text.at(i);
    if (needsEscape(c))
      result += escaped(c);
    else
      result += c;
  }
  // The limit counts units before escaping, so the result may be longer than it; the number given
  // is the full length.
  if (text.size() > limit) result += QStringLiteral("… (%1 characters)").arg(text.size());
  return result;
}

QString url(const QUrl& address) {
  return outside(address.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded));
}

QString link(QStringView text) {
  // The user part is whatever stands between the scheme's slashes and the last "@" before the path.
  static const QRegularExpression userPart(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)[^/?#]*@"));
  return outside(text.toString().replace(userPart, QStringLiteral("\\1")));
}

}  // namespace Log
