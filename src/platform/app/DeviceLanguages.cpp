/*
 * Lists the system's interface languages in their order, with "en" in place of "C" and other tags
 * unchanged.
 */
#include "platform/app/DeviceLanguages.h"

#include <QLocale>

QStringList DeviceLanguages::preferredTags() {
  return fromUiLanguages(QLocale::system().uiLanguages());
}

QStringList DeviceLanguages::fromUiLanguages(const QStringList& uiLanguages) {
  QStringList tags;
  for (const auto& tag : uiLanguages) tags.append(tag == QLatin1String("C") ? QStringLiteral("en") : tag);
  return tags;
}
