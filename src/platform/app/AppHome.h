#pragma once

#include <QString>

// The directory that holds everything the application stores: GUIDE_HOME when set (tests and several
// installations side by side), else the platform's application data location.
QString appHomePath();
