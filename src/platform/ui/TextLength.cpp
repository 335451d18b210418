/*
 * Counts and cuts text at grapheme boundaries, so that a cut never splits a character made of
 * several code units.
 */
#include "platform/ui/TextLength.h"

#include <QTextBoundaryFinder>

namespace TextLength {

int userPerceived(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

QString clipped(const QString& text, int limit) {
  // A negative limit means no limit.
  if (limit < 0) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype end = 0;
  while (count < limit) {
    const qsizetype next = finder.toNextBoundary();
    // The text ended before the limit was reached.
    if (next < 0) return text;
    end = next;
    ++count;
  }
  return text.left(end);
}

}  // namespace TextLength
