#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewSectionCellBase.h"

#include <QString>

#include <memory>
#include <optional>

class ActivityIndicator;
class FittedTextView;
class DeviceProximityDelegate;
class MediaEntryData;
class SequencedAlert;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

// The controls of the presented object's main spoken text and the chain that follows it: where in the
// chain the player is, the text's titles, language and lector, the progress with seeking, and previous,
// play/pause, next and the text mode. The playing state lives in the section (ObjectPlayerCellData); the
// row only mirrors it and forwards the visitor's wishes, so it may be scrolled away or reused freely.
class ObjectPlayerCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  using CellData = ObjectPlayerCellData;
  using ProgressData = ObjectPlayerProgressData;

  static inline const QString progressObserveId = QStringLiteral("PlayerProgress");
  static inline const QString silentPlayAlertId = QStringLiteral("SilentAltert");
  // The slider counts tenths: recordings are sought in tenths of a second, speech is not sought at all.
  static constexpr int sliderScale = 10;

  explicit ObjectPlayerCell(QWidget* parent = nullptr);
  ~ObjectPlayerCell() override;

  void updateView();
  void updateProgress();

  QLabel* soundtrackIndicatorLabel() const { return _soundtrackIndicatorLabel; }
  QLabel* majorLabel() const { return _majorLabel; }
  QLabel* minorLabel() const { return _minorLabel; }
  QLabel* currentTimeLabel() const { return _currentTimeLabel; }
  QLabel* maxTimeLabel() const { return _maxTimeLabel; }
  QLabel* lectorLabel() const { return _lectorLabel; }
  QWidget* lectorFrame() const { return _lectorFrame; }
  // Says that the text to play cannot be loaded.
  QLabel* unavailableLabel() const { return _unavailableLabel; }
  QSlider* progressSlider() const { return _progressSlider; }
  QToolButton* textModeButton() const { return _textModeButton; }
  FittedTextView* spokenTextView() const { return _spokenTextView; }
  QToolButton* playPrevButton() const { return _playPrevButton; }
  QToolButton* playPauseButton() const { return _playPauseButton; }
  QToolButton* playNextButton() const { return _playNextButton; }
  bool activityIndicator() const { return _activityIndicatorShown; }

  void onPlayPauseButtonClicked();
  void onPlayPrevButtonClicked();
  void onPlayNextButtonClicked();
  void onTextModeButtonClicked();
  void onLectorButtonClicked();
  // The phone held to the ear and taken away again.
  void didDetectProximity();
  void didLoseProximity();

  static std::shared_ptr<SequencedAlert> makeSilentPlayAlert();

 protected:
  void setUpSubviews() override;
  void setupCell() override;
  void modelChanged() override;
  void sectionChanged() override { updateView(); }
  void objectChanged(const QString& observerId, bool fromChild) override;

 private:
  std::shared_ptr<ObjectPlayerCellData> playerData() const;
  void setActivityIndicator(bool shown);
  void setSeekingEnabled(bool enabled);
  void updateTitleLabels(const std::shared_ptr<MediaEntryData>& entry);
  void updateLector(const std::shared_ptr<MediaEntryData>& entry);
  void updateTextModeButton();
  void updateSpokenText();
  void updateTimeLabels(double position, double duration);
  bool isMovingSlider() const;
  void beginSeeking();
  void sliderPressed();
  void sliderMoved(int value);
  void sliderReleased();
  void sliderStepped();
  void seekWhereTheSliderRests();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void followProximity();

  QLabel* _soundtrackIndicatorLabel;
  QLabel* _currentLanguageImageView;
  QLabel* _majorLabel;
  QLabel* _minorLabel;
  QWidget* _lectorFrame;
  QLabel* _lectorImageView;
  QLabel* _lectorLabel;
  QToolButton* _lectorButton;
  QLabel* _unavailableLabel;
  QSlider* _progressSlider;
  QLabel* _currentTimeLabel;
  QLabel* _maxTimeLabel;
  QToolButton* _textModeButton;
  FittedTextView* _spokenTextView;
  QToolButton* _playPrevButton;
  QToolButton* _playPauseButton;
  QToolButton* _playNextButton;
  ActivityIndicator* _activityIndicator;
  std::optional<QString> _displayedSpeakId;
  bool _activityIndicatorShown = false;
  // While the visitor moves the slider: whether the recording played when they began, so that it plays on from
  // where the slider comes to rest.
  std::optional<bool> _resumeAfterSeek;
  // A key held on the slider: it has not come to rest until the key is let go.
  bool _keyHeld = false;
  QTimer* _seekTimer;
  std::shared_ptr<DeviceProximityDelegate> _proximityRelay;
  ScaledPictureCache::Request _lectorPictureRequest;
};
