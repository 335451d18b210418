#pragma once

#include "ui/components/BaseTableViewDataSource.h"
#include "ui/preview/SoundTrackTableViewCell.h"
#include "ui/preview/SoundTrackTableViewCellDelegate.h"
#include "ui/preview/SoundTrackViewModel.h"

// The rows of the presented object's spoken texts. A row whose text is still loading or cannot be had
// ignores the tap; the others hand their media id to the section's handler.
class ObjectSoundtrackDataSource
    : public BaseTableViewDataSource<SoundTrackTableViewCell, SoundTrackViewModel, SoundTrackTableViewCellDelegate> {
 public:
  using BaseTableViewDataSource::BaseTableViewDataSource;
};
