#pragma once

#include <QString>

#include <functional>

// Plain console lines without levels: the system's log is read by people and by tests alike.
namespace Log {

void print(const QString& line);

// Every printed line also goes to the sink (tests read the log through it); an empty sink removes it.
using Sink = std::function<void(const QString&)>;
void setSink(Sink sink);

}  // namespace Log
