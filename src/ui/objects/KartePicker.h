#pragma once

#include "core/SequencedAlert.h"
#include "ui/objects/Karte.h"

#include <functional>
#include <memory>
#include <optional>

// Handing a route to a navigation app on the desktop. "appleMaps" stands for the desktop's own map
// application: a geo: link where the desktop has a handler for it, else directions on the web map.
namespace Karte {

enum class Error {
  unsupportedMode,
  // The desktop did not take the link (no handler any more, or it refused).
  notOpened,
};

// The chosen app and, when it could not be opened, why.
using PickerCompletion = std::function<void(App app, std::optional<Error> error)>;

bool isInstalled(App app);
// The address that opens the desktop's map application, or the web map, with the route.
QUrl desktopMapLink(const std::optional<Location>& origin, const Location& destination, std::optional<Mode> mode);
// Opens the app with directions; answers what went wrong, nothing when the link was handed on.
std::optional<Error> launch(App app, const std::optional<Location>& origin, const Location& destination,
                            std::optional<Mode> mode);
// One action per installed app that accepts the mode, in the order of allApps(), and a cancel action.
std::shared_ptr<SequencedAlert> createPicker(const std::optional<Location>& origin, const Location& destination,
                                             std::optional<Mode> mode, const std::optional<QString>& title,
                                             const std::optional<QString>& message, const QString& cancelTitle,
                                             SequencedAlert::Style style, PickerCompletion completion);
// Tells that nothing on the desktop took the way to the place, with the place's coordinates to copy.
std::shared_ptr<SequencedAlert> createNotOpenedAlert(const Location& destination);
// Builds the sheet now and queues it from the main queue, so it appears later even on the main thread.
void presentPicker(const std::optional<Location>& origin, const Location& destination, std::optional<Mode> mode,
                   const std::optional<QString>& title, const std::optional<QString>& message,
                   const QString& cancelTitle, SequencedAlert::Style style, PickerCompletion completion);

}  // namespace Karte
