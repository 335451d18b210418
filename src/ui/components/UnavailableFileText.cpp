/*
 * Picks one of two localized messages, depending on whether the file was refused.
 */
#include "ui/components/UnavailableFileText.h"

#include "core/Localization.h"

QString unavailableFileText(bool refused) {
  return localizedString(refused ? QStringLiteral("cannotPlayError") : QStringLiteral("cannotLoadForNowError"),
                         QStringLiteral("Localizable"));
}
