#pragma once

#include "ui/components/BaseGenericTableViewCell.h"
#include "ui/preview/SoundTrackTableViewCellDelegate.h"
#include "ui/preview/SoundTrackViewModel.h"

class QLabel;
class ActivityIndicator;

// A row of the soundtrack list: the state icon, or a spinner while the text's file is on its way, beside
// the text's name.
class SoundTrackTableViewCell : public BaseGenericTableViewCell<SoundTrackViewModel, SoundTrackTableViewCellDelegate> {
  Q_OBJECT

 public:
  explicit SoundTrackTableViewCell(QWidget* parent = nullptr);

  void configure(const SoundTrackViewModel& viewModel) override;

  QLabel* textLabel() const { return _textLabel; }
  QLabel* detailLabel() const { return _detailLabel; }
  QLabel* imageView() const { return _imageView; }
  ActivityIndicator* activityIndicator() const { return _activityIndicator; }

 protected:
  void setUpSubviews() override;

 private:
  void startLoadingAnimation();
  void stopLoadingAnimation();

  QLabel* _imageView;
  QLabel* _textLabel;
  QLabel* _detailLabel;
  ActivityIndicator* _activityIndicator;
};
