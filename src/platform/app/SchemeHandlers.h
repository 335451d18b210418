#pragma once

#include <QString>

// Whether the desktop has an application for links of a scheme ("geo", "waze"): read from the XDG
// MIME associations (mimeapps.list and the mimeinfo.cache of the application folders), never by
// running a program.
namespace SchemeHandlers {

bool hasHandler(const QString& scheme);

}  // namespace SchemeHandlers
