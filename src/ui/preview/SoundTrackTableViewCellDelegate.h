#pragma once

// The soundtrack rows report nothing to a delegate; the list's data source needs the type all the same.
class SoundTrackTableViewCellDelegate {
 public:
  virtual ~SoundTrackTableViewCellDelegate() = default;
};
