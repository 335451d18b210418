#pragma once

#include <memory>

class MediaEntryLocalData;

// The editor that shows the recording panel.
class PlayRecordDelegate {
 public:
  virtual ~PlayRecordDelegate() = default;

  virtual void playRecordViewDidStartPlaying() = 0;
  virtual void playRecordViewDidEndPlaying() = 0;
  virtual void playRecordViewDidBeginEditing() = 0;
  // entry: the created or changed entry, none when nothing was stored.
  virtual void playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& entry) = 0;
};
