#pragma once

#include "support/TestSupport.h"

#include <QFile>
#include <QString>

// A sensor script in the home that reports a heading and nothing more, so that the guide does not ask for access to
// the location where the system's position source is missing. Answers its path, empty when it cannot be written.
inline QString stillSensorScript(const TemporaryHome& home) {
  QFile script(home.filePath(QStringLiteral("sensors.jsonl")));
  if (!script.open(QIODevice::WriteOnly)) return {};
  script.write(R"({"t": 0.0, "heading": {"trueHeading": 90.0, "headingAccuracy": 10.0}})" "\n");
  return script.fileName();
}
