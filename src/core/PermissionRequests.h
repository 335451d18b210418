#pragma once

#include <QString>

#include <functional>
#include <memory>

class SequencedAlert;

// Opens the application's page in the system settings, where the platform has one.
void openAppSettings();

// Asks for camera access when it is not yet granted and hands the answer to the capture manager (which
// queues its "AllowCamera" alert on a refusal); then asks for location access while in use when that is
// undecided.
void requestCameraAndLocationPermission(const std::function<void(bool granted)>& cameraAccessAnswered);

// The alert that tells of a refused access (the message key of the "HomeView" table) and whose one action
// opens the application's settings page.
std::shared_ptr<SequencedAlert> makeAccessRefusedAlert(const QString& messageKey);
