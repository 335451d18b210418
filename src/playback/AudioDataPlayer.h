#pragma once

#include "model/MediaPlayerDelegate.h"

// The audio manager behind the media containers' play requests; made on first use, as a direct call would.
class AudioDataPlayer : public MediaPlayerDelegate {
 public:
  bool play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly) override;
};
