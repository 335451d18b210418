/*
 * Mounts the disk through a helper process and reaches it by path. The path is set last, after the
 * helper has reported the mount, so an earlier failure leaves it empty and isMounted false.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

SmallDisk::SmallDisk(qint64 bytes) {
  // The helper keeps the namespace, and with it the disk, until its input is closed.
  _helper.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" && echo mounted && exec cat").arg(bytes),
                 _mountPoint.path()});
  if (!_helper.waitForStarted()) return;
  while (!_helper.canReadLine()) {
    if (!_helper.waitForReadyRead(10000)) return;
  }
  if (_helper.readLine().trimmed() != "mounted") return;
  // unshare and sh each replace themselves with the next program, so the process id stays that of
  // the namespace's holder.
  _path = QStringLiteral("/proc/%1/root%2").arg(_helper.processId()).arg(_mountPoint.path());
}

SmallDisk::~SmallDisk() {
  _helper.closeWriteChannel();
  if (!_helper.waitForFinished(5000)) {
    _helper.kill();
    _helper.waitForFinished();
  }
}

qint64 SmallDisk::fill(const QString& name) const {
  QFile filler(QDir(_path).filePath(name));
  if (!filler.open(QIODevice::WriteOnly)) return 0;
  const QByteArray block(4096, 'x');
  // Flushing each block makes a full disk end the loop here, instead of hiding in the file's
  // buffer.
  while (filler.write(block) == block.size() && filler.flush()) {
  }
  filler.close();
  return QFileInfo(filler).size();
}

QString SmallDisk::errorOutput() { return QString::fromUtf8(_helper.readAllStandardError()); }
