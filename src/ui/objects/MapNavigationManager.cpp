/*
 * Turns bare coordinates into Karte locations and passes the request to the picker, provided the
 * application has a window.
 */
#include "ui/objects/MapNavigationManager.h"

#include "platform/ui/Window.h"

#include <QApplication>

void MapNavigationManager::navigate(const std::optional<QGeoCoordinate>& origin, const QGeoCoordinate& destination,
                                    std::optional<Karte::Mode> mode, const std::optional<QString>& title,
                                    const std::optional<QString>& message, const QString& cancelTitle,
                                    SequencedAlert::Style style, Karte::PickerCompletion completion) {
  const auto widgets = QApplication::topLevelWidgets();
  // Returning here also means that the completion is not called.
  if (std::none_of(widgets.begin(), widgets.end(), [](QWidget* widget) { return qobject_cast<Window*>(widget); }))
    return;
  std::optional<Karte::Location> from;
  // A missing origin stays missing, so the desktop's map shows just the destination instead of a
  // route.
  if (origin) from = Karte::Location(*origin);
  Karte::presentPicker(from, Karte::Location(destination), mode, title, message, cancelTitle, style,
                       std::move(completion));
}
