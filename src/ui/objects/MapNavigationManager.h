#pragma once

#include "ui/objects/KartePicker.h"

#include <QGeoCoordinate>

// The way the rest of the guide hands a route on: the user picks one of the navigation apps the
// desktop can open.
class MapNavigationManager {
 public:
  // Nothing happens while the application has no window to show the sheet over.
  static void navigate(const std::optional<QGeoCoordinate>& origin, const QGeoCoordinate& destination,
                       std::optional<Karte::Mode> mode, const std::optional<QString>& title,
                       const std::optional<QString>& message, const QString& cancelTitle, SequencedAlert::Style style,
                       Karte::PickerCompletion completion);
};
