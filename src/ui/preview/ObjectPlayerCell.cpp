/*
 * Lays out the player's controls, fills them from the section's ObjectPlayerCellData and turns
 * clicks, slider moves and the phone at the ear into calls on that data or on AudioDataManager.
 * setUpSubviews() arranges and connects the widgets; updateView() then redraws the whole row,
 * while updateProgress() and updateTextModeButton() redraw the parts that change more often.
 * Seeking takes several events: beginSeeking() pauses what plays and notes whether to go on,
 * _seekTimer waits for the slider to rest, and seekWhereTheSliderRests() seeks and resumes. Until
 * then _resumeAfterSeek keeps progress reports from pulling the slider back.
 */
#include "ui/preview/ObjectPlayerCell.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldQueries.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/FittedTextView.h"
#include "platform/ui/FlagLanguageCode.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/DeviceProximityDelegate.h"
#include "settings/SettingsManager.h"
#include "ui/components/UnavailableFileText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

constexpr int buttonSize = 44;
constexpr int flagSize = 24;
// The slider must rest this long before the recording is sought. Each further step starts the wait
// anew, so a quick run of steps ends in one seek.
constexpr auto seekDelay = std::chrono::milliseconds(250);

// The icon is 8 pixels smaller than the button, 36 in a square of 44. The size is fixed, so a
// button that also shows text has to have its width limits lifted afterwards, as setUpSubviews()
// does for the text mode button.
QToolButton* makeButton(QWidget* parent, const QIcon& icon) {
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setIconSize({buttonSize - 8, buttonSize - 8});
  button->setFixedSize(buttonSize, buttonSize);
  button->setAutoRaise(true);
  return button;
}

const QString& currentLanguageId() { return SettingsManager::shared()->currentLanguageId(); }

// The position manager holds its proximity delegate weakly through a shared pointer; the cell is a widget
// owned by the table, so it registers this relay, which dies with it.
class ProximityRelay : public DeviceProximityDelegate {
 public:
  explicit ProximityRelay(ObjectPlayerCell* cell) : _cell(cell) {}
  void onProximityOn() override {
    if (_cell) _cell->didDetectProximity();
  }
  void onProximityOff() override {
    if (_cell) _cell->didLoseProximity();
  }

 private:
  // Turns null by itself once the widget is destroyed, so a proximity report that still reaches
  // the relay then does nothing.
  QPointer<ObjectPlayerCell> _cell;
};

}  // namespace

// Members are initialized in the order in which the header declares them, not in the order of this
// list. _lectorFrame must therefore stay declared above the three lector widgets that take it as
// their parent.
ObjectPlayerCell::ObjectPlayerCell(QWidget* parent)
    : PreviewSectionCellBase(parent),
      _soundtrackIndicatorLabel(new QLabel(this)),
      _currentLanguageImageView(new QLabel(this)),
      _majorLabel(new QLabel(this)),
      _minorLabel(new QLabel(this)),
      _lectorFrame(new QWidget(this)),
      _lectorImageView(new QLabel(_lectorFrame)),
      _lectorLabel(new QLabel(_lectorFrame)),
      _lectorButton(new QToolButton(_lectorFrame)),
      _unavailableLabel(new QLabel(this)),
      _progressSlider(new QSlider(Qt::Horizontal, this)),
      _currentTimeLabel(new QLabel(QStringLiteral("-"), this)),
      _maxTimeLabel(new QLabel(QStringLiteral("-"), this)),
      _textModeButton(makeButton(this, GlobalIcon::showTextOffIcon())),
      _spokenTextView(new FittedTextView(this)),
      _playPrevButton(makeButton(this, GlobalIcon::playPrevIcon())),
      _playPauseButton(makeButton(this, GlobalIcon::playIcon())),
      _playNextButton(makeButton(this, GlobalIcon::playNextIcon())),
      _activityIndicator(new ActivityIndicator(this)),
      _seekTimer(new QTimer(this)),
      _proximityRelay(std::make_shared<ProximityRelay>(this)) {}

ObjectPlayerCell::~ObjectPlayerCell() = default;

void ObjectPlayerCell::setUpSubviews() {
  // One icon carries both pictures: unchecked it shows play, checked the play/pause symbol.
  // Elsewhere setChecked() alone is enough to change the picture.
  QIcon playPause;
  playPause.addPixmap(GlobalIcon::playIcon().pixmap(buttonSize), QIcon::Normal, QIcon::Off);
  playPause.addPixmap(GlobalIcon::playPauseIcon().pixmap(buttonSize), QIcon::Normal, QIcon::On);
  _playPauseButton->setIcon(playPause);
  _playPauseButton->setCheckable(true);
  _textModeButton->setEnabled(false);
  _progressSlider->setValue(0);
  setSeekingEnabled(true);
  _majorLabel->setWordWrap(true);
  _minorLabel->setWordWrap(true);
  _majorLabel->setFont(TypeScale::font(TypeScale::headline, true));
  // The text being spoken is what many visitors look for first: its button says what it shows.
  _textModeButton->setText(localizedString(QStringLiteral("spokenTextButton"), "HomeView"));
  _textModeButton->setAccessibleName(_textModeButton->text());
  _textModeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _textModeButton->setCheckable(true);
  _textModeButton->setIconSize({flagSize, flagSize});
  _textModeButton->setMinimumWidth(buttonSize);
  // Undoes the fixed width from makeButton(), which would cut off the text beside the icon. The
  // height stays fixed at 44.
  _textModeButton->setMaximumWidth(QWIDGETSIZE_MAX);
  _currentLanguageImageView->setFixedSize(flagSize, flagSize);
  _lectorImageView->setFixedSize(flagSize, flagSize);
  _lectorImageView->setScaledContents(true);
  _lectorButton->setAutoRaise(true);
  _lectorButton->setText(QStringLiteral("›"));
  _activityIndicator->setFixedSize(buttonSize, buttonSize);
  _activityIndicator->hide();
  _unavailableLabel->setWordWrap(true);
  _unavailableLabel->hide();
  _spokenTextView->setAccessibleName(_textModeButton->text());
  _spokenTextView->hide();

  auto* lector = new QHBoxLayout(_lectorFrame);
  lector->setContentsMargins(0, 0, 0, 0);
  lector->addWidget(_lectorImageView);
  lector->addWidget(_lectorLabel, 1);
  lector->addWidget(_lectorButton);

  auto* titles = new QGridLayout();
  titles->addWidget(_soundtrackIndicatorLabel, 0, 0);
  titles->addWidget(_majorLabel, 0, 1);
  titles->addWidget(_currentLanguageImageView, 0, 2, Qt::AlignTop);
  titles->addWidget(_minorLabel, 1, 1);
  titles->setColumnStretch(1, 1);

  auto* progress = new QHBoxLayout();
  progress->addWidget(_currentTimeLabel);
  progress->addWidget(_progressSlider, 1);
  progress->addWidget(_maxTimeLabel);

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(_textModeButton);
  buttons->addStretch(1);
  buttons->addWidget(_playPrevButton);
  buttons->addWidget(_playPauseButton);
  buttons->addWidget(_activityIndicator);
  buttons->addWidget(_playNextButton);
  buttons->addStretch(1);
  // As wide as the text button, so that the player's buttons stay in the middle.
  buttons->addSpacing(_textModeButton->sizeHint().width());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addLayout(titles);
  layout->addWidget(_lectorFrame);
  layout->addWidget(_unavailableLabel);
  layout->addLayout(progress);
  layout->addLayout(buttons);
  layout->addWidget(_spokenTextView);

  // A checkable button has already flipped its own check mark when clicked arrives. The play/pause
  // handler therefore goes by the state of AudioDataManager and not by the button.
  connect(_playPauseButton, &QToolButton::clicked, this, [this] { onPlayPauseButtonClicked(); });
  connect(_playPrevButton, &QToolButton::clicked, this, [this] { onPlayPrevButtonClicked(); });
  connect(_playNextButton, &QToolButton::clicked, this, [this] { onPlayNextButtonClicked(); });
  connect(_textModeButton, &QToolButton::clicked, this, [this] { onTextModeButtonClicked(); });
  connect(_lectorButton, &QToolButton::clicked, this, [this] { onLectorButtonClicked(); });
  // A drag reports pressed, moved and released; keys, the wheel and presses on the bar come
  // through actionTriggered. Qt sends actionTriggered during a drag as well, which is why
  // sliderStepped() leaves out a slider that is held down.
  connect(_progressSlider, &QSlider::sliderPressed, this, [this] { sliderPressed(); });
  connect(_progressSlider, &QSlider::sliderMoved, this, [this](int value) { sliderMoved(value); });
  connect(_progressSlider, &QSlider::sliderReleased, this, [this] { sliderReleased(); });
  connect(_progressSlider, &QSlider::actionTriggered, this, [this] { sliderStepped(); });
  // The slider has no signal for a key being let go, so eventFilter() watches its key and focus
  // events.
  _progressSlider->installEventFilter(this);
  _seekTimer->setSingleShot(true);
  _seekTimer->setInterval(seekDelay);
  connect(_seekTimer, &QTimer::timeout, this, [this] { seekWhereTheSliderRests(); });
}

// Null while the row has no data or data of another kind; callers test for that before they use
// it.
std::shared_ptr<ObjectPlayerCellData> ObjectPlayerCell::playerData() const {
  return std::dynamic_pointer_cast<ObjectPlayerCellData>(cellData());
}

// Progress is observed under an id of its own, so that objectChanged() can tell its frequent
// reports from other changes and redraw the slider and times alone.
void ObjectPlayerCell::setupCell() {
  updateView();
  if (const auto player = playerData()) player->progressData()->addObserver(progressObserveId, observer());
  followProximity();
}

// Holding the phone to the ear stands in for a headset where one is required and none is
// connected. In other cases the delegate is withdrawn only if it is this row's own relay, so that
// one set by somebody else stays in place.
void ObjectPlayerCell::followProximity() {
  const auto positions = DevicePositionManager::shared();
  if (MainPreviewManager::shared()->requiresHeadset() && !AudioDataManager::shared()->isHeadsetConnected())
    positions->setProximityDelegate(_proximityRelay);
  else if (positions->proximityDelegate() == _proximityRelay)
    positions->setProximityDelegate(nullptr);
}

// A paused text goes on from where it stopped. In any other state, playing included, the current
// text starts from its beginning as the visitor's own request.
void ObjectPlayerCell::didDetectProximity() {
  const auto player = playerData();
  if (!player) return;
  const auto audio = AudioDataManager::shared();
  if (audio->state() == AudioDataManager::State::paused) {
    audio->resume();
  } else {
    player->playAtVisitorsRequest();
  }
  _playPauseButton->setChecked(true);
}

// Only what plays is paused. A text that is already paused or stopped, or still waits for its
// file, is left as it is.
void ObjectPlayerCell::didLoseProximity() {
  const auto audio = AudioDataManager::shared();
  if (audio->state() != AudioDataManager::State::playing) return;
  audio->pause();
  _playPauseButton->setChecked(false);
}

std::shared_ptr<SequencedAlert> ObjectPlayerCell::makeSilentPlayAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(localizedString(QStringLiteral("silentPlayNeededTitle"), "HomeView"),
                                                        localizedString(QStringLiteral("silentPlayNeededMessage"), "HomeView"),
                                                        SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), "Localizable"),
                                                  SequencedAlert::Action::Style::defaultStyle, nullptr));
  return alert;
}

// As long as the text to play is the one on display, only the text mode button and the spoken text
// below are refreshed. Another text changes the titles, lector, flag and place in the chain as
// well, so the whole row is redrawn.
void ObjectPlayerCell::modelChanged() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  if (model && _displayedSpeakId == model->speakToPlayId())
    updateTextModeButton();
  else
    updateView();
}

void ObjectPlayerCell::objectChanged(const QString& observerId, bool fromChild) {
  if (observerId == progressObserveId)
    updateProgress();
  else
    PreviewSectionCellBase::objectChanged(observerId, fromChild);
}

void ObjectPlayerCell::updateView() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  // Without data or a model only the slider and the times are set back; the other widgets keep
  // what they showed.
  if (!player || !model) {
    _progressSlider->setValue(0);
    _currentTimeLabel->setText(QStringLiteral("0:00"));
    _maxTimeLabel->setText(QStringLiteral("0:00"));
    return;
  }
  // A seek that waits for the slider to rest was meant for the text the slider showed.
  if (_displayedSpeakId != model->speakToPlayId()) {
    // This has to happen before updateProgress() below: while _resumeAfterSeek is set, the slider
    // would keep the position of the former text, and the timer would seek the new text to it.
    _seekTimer->stop();
    _resumeAfterSeek.reset();
  }
  const auto current = player->currentSpeakId();
  const auto& ids = player->ids();
  // An id that is not in the chain gives -1 and counts as the first place. With three ids and the
  // second one current, position is 1 and the label reads "2/3".
  const qsizetype position = current ? std::max<qsizetype>(ids.indexOf(*current), 0) : 0;
  _soundtrackIndicatorLabel->setText(QStringLiteral("%1/%2").arg(position + 1).arg(ids.size()));
  // Without a chain there is no place in it and no text to time: "1/0" and "0:00 … 0:00" would say nothing.
  for (QWidget* positionView :
       std::initializer_list<QWidget*>{_soundtrackIndicatorLabel, _currentTimeLabel, _progressSlider, _maxTimeLabel})
    positionView->setVisible(!ids.isEmpty());
  const bool playing = AudioDataManager::shared()->state() == AudioDataManager::State::playing;
  // The sizes are signed, so an empty chain compares 0 < -1 and disables the button. With three
  // texts it is enabled at positions 0 and 1, and disabled at 2.
  _playNextButton->setEnabled(position < ids.size() - 1);
  // On the first text the button still has a use once the text plays or has moved on, as going
  // back can then start it again.
  _playPrevButton->setEnabled(position >= 1 || _progressSlider->value() > 0 || playing);
  _playPauseButton->setChecked(playing);

  const auto entry = current && player->object() ? player->object()->mediaContainer()->mediaEntry(*current) : nullptr;
  const auto language = entry ? entry->language() : std::nullopt;
  setActivityIndicator(player->isWaitingForFile().has_value());
  _unavailableLabel->setText(unavailableFileText(player->isUnavailableForGood()));
  _unavailableLabel->setVisible(player->unavailableFileId().has_value());
  // An entry without a language, or no entry at all, gets the flag of the current language.
  _currentLanguageImageView->setPixmap(languageFlagImage(language.value_or(currentLanguageId())).pixmap(flagSize));
  updateLector(entry);
  updateTitleLabels(entry);
  updateProgress();
  updateTextModeButton();
  // Set last, since the check above needs the id of the text shown until now. modelChanged()
  // compares with it to choose between a partial and a full redraw.
  _displayedSpeakId = model->speakToPlayId();
  updateGeometry();
}

// A lector appears only if the entry names one, its visibility is "showMin" or "showAll", and the
// object is found. "showMin" gives a general icon without a name, "showAll" the lector's own
// picture and name.
void ObjectPlayerCell::updateLector(const std::shared_ptr<MediaEntryData>& entry) {
  const auto visibility = entry ? entry->tagValue(MediaEntryData::lectorVisibilityKey) : std::nullopt;
  const auto lectorId = entry ? entry->tagValue(MediaEntryData::lectorObjectIdKey) : std::nullopt;
  const auto lector = lectorId && (visibility == "showMin" || visibility == "showAll") ? findObjectInWorlds(*lectorId)
                                                                                         : nullptr;
  // The former lector's request is let go on each path, also where the frame is hidden or the
  // general icon needs no picture.
  _lectorPictureRequest.reset();
  if (!lector) {
    _lectorFrame->hide();
    return;
  }
  if (visibility == "showMin") {
    _lectorImageView->setPixmap(GlobalIcon::lectorIcon().pixmap(flagSize));
    _lectorLabel->clear();
  } else {
    // Takes away the former lector's picture, which would otherwise stay if this one has none or
    // until it arrives.
    _lectorImageView->clear();
    if (const auto source = lector->avatarPictureSource()) {
      // The picture is asked for in device pixels: at a ratio of 2, a label of 24 gets 48 by 48.
      // The label scales its contents, so the picture still fills just the 24.
      const QSize side = QSize(flagSize, flagSize) * _lectorImageView->devicePixelRatioF();
      _lectorPictureRequest = ScaledPictureCache::shared()->request(*source, side, [this](const QImage& picture) {
        _lectorImageView->setPixmap(QPixmap::fromImage(picture));
      });
    }
    _lectorLabel->setText(lector->descriptionText(currentLanguageId()).value_or(QString()));
  }
  _lectorFrame->show();
}

// The entry's own texts come first, and the object's stand in only when there is no entry. At most
// two lines are asked for; QStringList::value() gives an empty string for a missing one, whose
// label is then hidden. A single line thus shows the major label alone.
void ObjectPlayerCell::updateTitleLabels(const std::shared_ptr<MediaEntryData>& entry) {
  const auto player = playerData();
  QStringList lines;
  if (entry)
    lines = entry->displayTexts(currentLanguageId(), 2);
  else if (player && player->object())
    lines = player->object()->displayTexts(currentLanguageId(), 2);
  _majorLabel->setText(lines.value(0));
  _majorLabel->setVisible(lines.size() > 0);
  _minorLabel->setText(lines.value(1));
  _minorLabel->setVisible(lines.size() > 1);
}

void ObjectPlayerCell::updateProgress() {
  const auto player = playerData();
  if (!player) return;
  const auto& progress = *player->progressData();
  // Until its length is known, a recording that plays shows how far it has come, and nothing to move within.
  if (progress.isLengthPending()) {
    setSeekingEnabled(false);
    // The range is one second, 0 to 10, with the slider at its start; the time label alone tells
    // how far the recording has come.
    _progressSlider->setMaximum(sliderScale);
    _progressSlider->setValue(0);
    _currentTimeLabel->setText(AudioDataManager::timeText(progress.playingPosition()));
    _maxTimeLabel->clear();
    return;
  }
  setSeekingEnabled(!progress.isSynthMode());
  const double duration = progress.playingDuration();
  // std::clamp needs an upper bound that is not below the lower one, so a negative duration is
  // raised to 0 first. A position reported beyond the end is shown at the end.
  const double position = std::clamp(progress.playingPosition(), 0.0, std::max(duration, 0.0));
  // A header may claim any length; the slider counts in an int.
  constexpr double longest = std::numeric_limits<int>::max() / sliderScale;
  // At least one second, so the range is not empty before a text has started: a duration of 0
  // gives a maximum of 10, and 12.5 seconds give 125. The maximum must be set before the value,
  // since Qt cuts a value down to the range in force.
  _progressSlider->setMaximum(static_cast<int>(std::clamp(duration, 1.0, longest) * sliderScale));
  // Where the visitor moves the slider, the recording goes once it rests there, not back to where it played.
  const bool moving = isMovingSlider();
  if (!moving) _progressSlider->setValue(static_cast<int>(position * sliderScale));
  if (duration > 0) {
    // While the visitor moves the slider, the label follows the slider and not the playback:
    // position 125 is shown as 12.5 seconds.
    updateTimeLabels(moving ? static_cast<double>(_progressSlider->sliderPosition()) / sliderScale : position,
                     duration);
    return;
  }
  // Not started: how long it will take, where the device knows.
  _currentTimeLabel->setText(AudioDataManager::timeText(0));
  _maxTimeLabel->setText(AudioDataManager::timeText(player->expectedSeconds()));
}

void ObjectPlayerCell::updateTimeLabels(double position, double duration) {
  const auto audio = AudioDataManager::shared();
  _currentTimeLabel->setText(audio->positionText(position));
  _maxTimeLabel->setText(audio->positionText(duration));
}

// The button can be used only while the current text has something to read, and it is checked only
// if text mode is on as well. With text mode on but an empty text it is thus both disabled and
// unchecked.
void ObjectPlayerCell::updateTextModeButton() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  const bool hasText = model && !model->currentSpeakAltText().plainText().isEmpty();
  const bool on = hasText && model->showAltText();
  _textModeButton->setEnabled(hasText);
  _textModeButton->setChecked(on);
  // On, the symbol takes the accent, as a chosen button does; off, the colour of the button's title.
  const QColor tint = palette().color(on ? QPalette::Highlight : QPalette::ButtonText);
  _textModeButton->setIcon(TemplateImage::tinted(on ? GlobalIcon::showTextOnIcon() : GlobalIcon::showTextOffIcon(),
                                                 QSize(flagSize, flagSize), tint, devicePixelRatioF()));
  // The spoken text depends on the same text and mode, so it is refreshed along with the button;
  // the short path of modelChanged() relies on this.
  updateSpokenText();
}

// The page below the player would stay empty otherwise: the text being spoken is read there, unless text
// mode already shows it in place of the pictures.
void ObjectPlayerCell::updateSpokenText() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  // Shown only in the main section, with text mode off and a text that is not empty. In other
  // cases the view is emptied as well as hidden.
  const bool shown = model && player->isMainSection() && !model->showAltText() &&
                     !model->currentSpeakAltText().plainText().isEmpty();
  if (shown)
    model->currentSpeakAltText().fill(*_spokenTextView->document());
  else
    _spokenTextView->clear();
  _spokenTextView->setVisible(shown);
  _spokenTextView->updateGeometry();
  updateGeometry();
}

void ObjectPlayerCell::setSeekingEnabled(bool enabled) {
  // Speech cannot be sought: its slider only shows how far the text has come.
  _progressSlider->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  _progressSlider->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  // Keys would still move a slider that kept the focus.
  if (!enabled && _progressSlider->hasFocus()) _progressSlider->clearFocus();
}

void ObjectPlayerCell::setActivityIndicator(bool shown) {
  // Keeps what was asked for. The widget's isVisible() would also be false while a parent is
  // hidden.
  _activityIndicatorShown = shown;
  _playPauseButton->setVisible(!shown);
  _activityIndicator->setVisible(shown);
  if (shown)
    _activityIndicator->startAnimating();
  else
    _activityIndicator->stopAnimating();
}

void ObjectPlayerCell::onPlayPauseButtonClicked() {
  const auto player = playerData();
  if (!player) return;
  // Asked before the audio state is looked at, so that neither a start nor a resume gets through;
  // the visitor is told why instead.
  if (ObjectPlayerCellData::mustStaySilent()) {
    enqueueSequencedAlert(silentPlayAlertId, [] { return makeSilentPlayAlert(); });
    scheduleNextSequencedAlert();
    return;
  }
  const auto audio = AudioDataManager::shared();
  if (audio->state() == AudioDataManager::State::playing) {
    audio->pause();
    _playPauseButton->setChecked(false);
  } else if (audio->state() == AudioDataManager::State::paused) {
    audio->resume();
    _playPauseButton->setChecked(true);
  } else {
    // Neither playing nor paused: the data chooses the text, asks for its file again if need be
    // and starts it.
    player->playAtVisitorsRequest();
    _playPauseButton->setChecked(true);
  }
  _playPrevButton->setEnabled(true);
  // Reads back what came of the click. The start may have ended in waiting for a file, and then
  // the activity indicator takes the place of the button; the check mark follows the real audio
  // state.
  updateView();
}

// Whether something plays is read at the moment of the click, so that a paused player moves to the
// other text without starting it.
void ObjectPlayerCell::onPlayPrevButtonClicked() {
  if (const auto player = playerData())
    player->movePrevious(AudioDataManager::shared()->state() == AudioDataManager::State::playing);
}

void ObjectPlayerCell::onPlayNextButtonClicked() {
  if (const auto player = playerData())
    player->moveNext(AudioDataManager::shared()->state() == AudioDataManager::State::playing);
}

// The mode lives in the shared model and not in the row; updateTextModeButton() takes the check
// mark from there.
void ObjectPlayerCell::onTextModeButtonClicked() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  if (!model) return;
  model->setShowAltText(!model->showAltText());
  model->markChanged(false, false);
}

void ObjectPlayerCell::onLectorButtonClicked() {
  const auto player = playerData();
  const auto model = player ? player->common() : nullptr;
  if (!model || !model->speakToPlayId() || !player->object()) return;
  // The lector's id is read from the entry at the click and not kept from the last redraw, so it
  // belongs to the text chosen now.
  const auto entry = player->object()->mediaContainer()->mediaEntry(*model->speakToPlayId());
  const auto lectorId = entry ? entry->tagValue(MediaEntryData::lectorObjectIdKey) : std::nullopt;
  if (!lectorId) return;
  MainPreviewManager::shared()->focusChosen(
      {*lectorId, std::nullopt, true, true, true, QDateTime::currentDateTimeUtc()});
}

// True from the first press or step until the seek is done. That includes the wait after the
// slider is let go, when isSliderDown() is already false but the recording has not moved yet.
bool ObjectPlayerCell::isMovingSlider() const {
  return _progressSlider->isSliderDown() || _resumeAfterSeek.has_value();
}

// A paused recording stays paused while the visitor moves the slider: pausing what does not play would end it.
void ObjectPlayerCell::beginSeeking() {
  // Only the first step of a run notes whether to resume. By the second the recording is already
  // paused, and noting it again could lose the wish to play on.
  if (_resumeAfterSeek) return;
  _resumeAfterSeek = _playPauseButton->isChecked();
  const auto audio = AudioDataManager::shared();
  if (audio->state() == AudioDataManager::State::playing) audio->pause();
}

void ObjectPlayerCell::sliderPressed() {
  beginSeeking();
  // A seek still waiting from earlier key or wheel steps must not go off in the middle of the
  // drag.
  _seekTimer->stop();
}

// Changes the label alone; the recording stays where it is until the seek. A value of 125 is shown
// as 12.5 seconds.
void ObjectPlayerCell::sliderMoved(int value) {
  _currentTimeLabel->setText(AudioDataManager::shared()->positionText(static_cast<double>(value) / sliderScale));
}

void ObjectPlayerCell::sliderReleased() { _seekTimer->start(); }

// Keys, the wheel and a press on the bar move the slider a step at a time, and a held key or a turning wheel takes
// many steps: the recording follows once the slider has rested a moment. A drag seeks when it is let go.
void ObjectPlayerCell::sliderStepped() {
  if (_progressSlider->isSliderDown()) return;
  beginSeeking();
  // When actionTriggered arrives, Qt has changed the slider's position but not yet its value, so
  // value() would still give the place before the step.
  sliderMoved(_progressSlider->sliderPosition());
  // While a key is held the wait does not begin; eventFilter() starts it when the key is let go.
  if (!_keyHeld) _seekTimer->start();
}

bool ObjectPlayerCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _progressSlider) return PreviewSectionCellBase::eventFilter(watched, event);
  // A held key may send releases marked as auto-repeat between its presses; only the release
  // without that mark means that the key has been let go.
  const bool let = event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat();
  // The filter runs before the slider handles the key, so the flag is already set when the same
  // press leads to sliderStepped().
  if (event->type() == QEvent::KeyPress) _keyHeld = true;
  // Losing the focus counts as letting go, since the release would reach another widget. The flag
  // is cleared either way, but the wait starts only if the slider was really moved. The event
  // itself is passed on, so that the slider still acts on it.
  if ((let || event->type() == QEvent::FocusOut) && std::exchange(_keyHeld, false) && _resumeAfterSeek)
    _seekTimer->start();
  return PreviewSectionCellBase::eventFilter(watched, event);
}

// A seek to the end finishes the recording: nothing is left to resume then.
void ObjectPlayerCell::seekWhereTheSliderRests() {
  const bool resume = _resumeAfterSeek.value_or(false);
  // Cleared before updateProgress() at the end, which would otherwise still take the slider as
  // being moved and not set it to the playing position.
  _resumeAfterSeek.reset();
  const auto audio = AudioDataManager::shared();
  audio->seek(static_cast<double>(_progressSlider->value()) / sliderScale);
  if (resume && audio->state() == AudioDataManager::State::paused) audio->resume();
  updateProgress();
}
