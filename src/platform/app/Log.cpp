#include "platform/app/Log.h"

#include <cstdio>
#include <mutex>

namespace Log {
namespace {
std::mutex& lineMutex() {
  static std::mutex mutex;
  return mutex;
}
Sink& currentSink() {
  static Sink sink;
  return sink;
}
}  // namespace

void print(const QString& line) {
  const QByteArray bytes = line.toUtf8();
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

}  // namespace Log
