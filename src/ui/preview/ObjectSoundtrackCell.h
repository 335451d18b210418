#pragma once

#include "ui/preview/PreviewMediaEntryCellBase.h"
#include "ui/preview/SoundTrackViewModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class DownloadsListener;
class MediaEntryData;

// The presented object's top-level spoken texts, one row each, with the flag of a text's own language and
// whether it is ready, the main one, still loading or not to be had. A row offered for playing hands its
// media id to the section's handler.
class ObjectSoundtrackCell : public PreviewMediaEntryCellBase {
  Q_OBJECT

 public:
  explicit ObjectSoundtrackCell(QWidget* parent = nullptr);
  ~ObjectSoundtrackCell() override;

  void updateList();
  std::vector<SoundTrackViewModel> rows() const;
  const QString& cellId() const { return _cellId; }

 protected:
  void initializeCell() override;
  void setupCell() override { updateList(); }
  void sectionChanged() override { updateList(); }
  void modelChanged() override;

 private:
  SoundTrackViewModel::Mode mode(const QString& mediaId, const MediaEntryData& entry) const;
  std::optional<QString> _displayedLangId;
  std::optional<QString> _displayedMainSpeakId;
  const QString _cellId;
  std::shared_ptr<DownloadsListener> _downloadsListener;
};
