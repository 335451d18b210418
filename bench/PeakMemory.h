#pragma once

#include <QByteArray>
#include <QFile>

#include <optional>

// What the kernel counts of the process's memory, for benchmarks that measure what one step adds at its peak.
namespace PeakMemory {

// A field of the process's status in MiB: VmRSS, the resident memory now; VmHWM, its peak since the last reset.
inline std::optional<double> statusMiB(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
  }
  return std::nullopt;
}

// Brings the peak down to the resident memory now; false where the kernel does not allow it.
inline bool resetPeak() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

}  // namespace PeakMemory
