#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Plain console lines without levels: the system's log is read by people and by tests alike.
namespace Log {

void print(const QString& line);

// Every printed line also goes to the sink (tests read the log through it); an empty sink removes it.
using Sink = std::function<void(const QString&)>;
void setSink(Sink sink);

// Text that came from outside (the server, files, codes) may hold line breaks that would forge other
// lines, or be megabytes long: control characters are escaped and the text is clipped.
inline constexpr qsizetype outsideTextLimit = 300;
QString outside(QStringView text, qsizetype limit = outsideTextLimit);

// A URL as it may appear in the log: without its user part, escaped and clipped like any outside text.
QString url(const QUrl& address);
// A link as it was written, which may be no URL at all: the same, without re-encoding what it holds.
QString link(QStringView text);

}  // namespace Log
