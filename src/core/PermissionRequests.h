#pragma once

#include "core/AlertQueue.h"

// Opens the application's page in the system settings, where the platform has one.
void openAppSettings();

// Asks for camera access when it is not yet granted, and queues the capture manager's "AllowCamera"
// alert when the answer is no; then asks for location access while in use when that is undecided.
void requestCameraAndLocationPermission(const AlertQueue::Builder& makeCameraAccessAlert);
