#pragma once

#include "platform/app/UrlOpener.h"

#include <QList>
#include <QUrl>

// Keeps the addresses the guide hands to the desktop instead of opening them; a desktop without an application for
// them refuses them.
class RecordingUrlOpener : public UrlOpener {
 public:
  QList<QUrl> opened;
  bool accepts = true;

 protected:
  bool openWithSystem(const QUrl& url) override {
    opened << url;
    return accepts;
  }
};
