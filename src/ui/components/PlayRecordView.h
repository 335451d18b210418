#pragma once

#include "ui/components/PlayRecordViewModel.h"

#include "platform/ui/RoundedPanel.h"

#include <memory>

class LongPressDetector;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The recording panel of the media editors: press and hold the create button to record, tap it to save the
// typed text; the stop button ends a playback or a recording. What it shows comes from its view model.
class PlayRecordView : public RoundedPanel {
  Q_OBJECT

 public:
  static constexpr double panelCornerRadius = 10;

  explicit PlayRecordView(QWidget* parent = nullptr);
  ~PlayRecordView() override;

  const std::shared_ptr<PlayRecordViewModel>& model() const { return _model; }

  QPushButton* createButton() const { return _createButton; }
  QToolButton* stopButton() const { return _stopButton; }
  QLabel* recordingHintLabel() const { return _recordingHintLabel; }
  QWidget* progressInfoPanel() const { return _progressInfoPanel; }
  QProgressBar* progressBar() const { return _progressBar; }
  QLabel* startTimeLabel() const { return _startTimeLabel; }
  QLabel* endTimeLabel() const { return _endTimeLabel; }
  QPlainTextEdit* textToSpeechEditView() const { return _textToSpeechEditView; }
  QLabel* talkAlertLabel() const { return _talkAlertLabel; }
  LongPressDetector* longPressDetector() const { return _longPress; }

  void updateButtons();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textEdited();

  std::shared_ptr<PlayRecordViewModel> _model;
  QPushButton* _createButton;
  QToolButton* _stopButton;
  QLabel* _recordingHintLabel;
  QWidget* _progressInfoPanel;
  QProgressBar* _progressBar;
  QLabel* _startTimeLabel;
  QLabel* _endTimeLabel;
  QPlainTextEdit* _textToSpeechEditView;
  QLabel* _talkAlertLabel;
  LongPressDetector* _longPress;
  QWidget* _textRow;
  bool _isRecordPress = false;
  bool _showingModel = false;
};
