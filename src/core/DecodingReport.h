#pragma once

#include <QString>
#include <QStringList>

// What a reader left out or replaced because it could not read it, while it went on with the rest. The
// loader of a file hands one to the readers: the part that was read stays in use and a later save writes
// only that part over the file, so anything noted here makes the loader keep the original bytes.
class DecodingReport {
 public:
  void noteLeftOut(const QStringList& codingPath, const QString& reason) {
    _notes.append(codingPath.isEmpty() ? reason : codingPath.join(QLatin1Char('.')) + QStringLiteral(": ") + reason);
  }
  bool isEmpty() const { return _notes.isEmpty(); }
  // The notes in the order they were made, for the loader's log line.
  QString summary() const { return _notes.join(QStringLiteral("; ")); }

 private:
  QStringList _notes;
};
