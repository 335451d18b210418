#pragma once

#include <QString>

// Lengths as the user sees them: an accented letter of two code points, or an emoji, counts as one.
namespace TextLength {

int userPerceived(const QString& text);
// The text cut after the given number of user-perceived characters.
QString clipped(const QString& text, int limit);

}  // namespace TextLength
