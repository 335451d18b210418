/*
 * Lays out the recording panel and ties it to its view model in both directions. Presses and typed
 * text go to the model, and the model's change handler calls updateButtons, which redraws the
 * widgets from the model's state. One button both records and saves text, so eventFilter and
 * _isRecordPress tell the end of a held take from a tap. _showingModel and a signal blocker keep
 * the panel's own writes to the text field from being taken for typing.
 */
#include "ui/components/PlayRecordView.h"

#include "core/Localization.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/TypeScale.h"
#include "playback/AudioDataManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString homeView = QStringLiteral("HomeView");

QLabel* makeLabel(const QString& text, int pixelSize) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(TypeScale::font(pixelSize));
  return label;
}

}  // namespace

// Members are initialised in the order the class declares them, so _createButton must stay
// declared before _longPress, which is built on it.
PlayRecordView::PlayRecordView(QWidget* parent)
    : RoundedPanel(parent),
      _model(PlayRecordViewModel::create()),
      _createButton(new QPushButton),
      _stopButton(new QToolButton),
      _recordingHintLabel(makeLabel(localizedString(QStringLiteral("recordingHint"), homeView), 13)),
      _progressInfoPanel(new QWidget),
      _progressBar(new QProgressBar),
      _startTimeLabel(makeLabel(QString(), 12)),
      _endTimeLabel(makeLabel(QString(), 12)),
      _textToSpeechEditView(new QPlainTextEdit),
      _talkAlertLabel(makeLabel(localizedString(QStringLiteral("recordingTalkNotice"), homeView), 15)),
      _longPress(new LongPressDetector(_createButton)),
      _textRow(new QWidget) {
  setBackgroundColor(GlobalColor::backgroundColor());
  setCornerRadius(panelCornerRadius);

  _createButton->setIcon(QIcon::fromTheme(QStringLiteral("media-record")));
  _createButton->setIconSize(QSize(40, 40));
  _createButton->setFlat(true);
  _createButton->setAccessibleName(localizedString(QStringLiteral("recordingCreateButton"), homeView));
  _stopButton->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-stop")));
  _stopButton->setIconSize(QSize(36, 36));
  _stopButton->setAutoRaise(true);
  _stopButton->setAccessibleName(localizedString(QStringLiteral("recordingStopButton"), homeView));
  // A progress bar counts in whole numbers; a thousand steps stand for the model's fraction from 0
  // to 1.
  _progressBar->setRange(0, 1000);
  _progressBar->setTextVisible(false);
  _progressBar->setMaximumHeight(6);
  _talkAlertLabel->setStyleSheet(QStringLiteral("color: %1").arg(GlobalColor::redColor().name()));

  auto* times = new QHBoxLayout;
  times->setContentsMargins(0, 0, 0, 0);
  times->addWidget(_startTimeLabel);
  times->addStretch();
  times->addWidget(_endTimeLabel);
  auto* progress = new QVBoxLayout(_progressInfoPanel);
  progress->setContentsMargins(0, 0, 0, 0);
  progress->addWidget(_progressBar);
  progress->addLayout(times);

  auto* textRow = new QHBoxLayout(_textRow);
  textRow->setContentsMargins(0, 0, 0, 0);
  textRow->addWidget(_textToSpeechEditView, 1);
  textRow->addWidget(_stopButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addWidget(_textRow, 1);
  layout->addWidget(_progressInfoPanel);
  layout->addWidget(_talkAlertLabel);
  layout->addWidget(_recordingHintLabel);
  layout->addWidget(_createButton, 0, Qt::AlignHCenter);

  // The flag goes up before the model starts, so the release that follows is already known to end
  // a take.
  connect(_longPress, &LongPressDetector::longPressed, this, [this] {
    _isRecordPress = true;
    _model->recordPressBegan();
  });
  _createButton->installEventFilter(this);
  connect(_createButton, &QPushButton::clicked, this, [this] { _model->createButtonIsPressed(); });
  connect(_stopButton, &QToolButton::clicked, this, [this] { _model->stopButtonIsPressed(); });
  connect(_textToSpeechEditView, &QPlainTextEdit::textChanged, this, &PlayRecordView::textEdited);
  // Set once the widgets exist, because updateButtons touches nearly all of them. The reloadText
  // below ends in this handler and so gives the panel its first state.
  _model->setChangeHandler([this] { updateButtons(); });
  _model->reloadText();
  AudioDataManager::shared()->requestMicrophonePermission();
}

// The model may outlive the panel for as long as the audio manager's callbacks hold it.
PlayRecordView::~PlayRecordView() { _model->setChangeHandler({}); }

// A take lasts as long as the press: the button lets go as soon as the pointer drifts off it, the mouse only
// when the author does. That release ends the take wherever the pointer is, and is no tap that saves the text.
bool PlayRecordView::eventFilter(QObject* watched, QEvent* event) {
  // Other events, and a release after a short tap, go on to the button, which then emits clicked
  // and saves the text.
  if (watched != _createButton || event->type() != QEvent::MouseButtonRelease || !_isRecordPress ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
    return RoundedPanel::eventFilter(watched, event);
  _isRecordPress = false;
  // The button never sees the swallowed release, so it would stay pressed if it were not let go
  // here.
  _createButton->setDown(false);
  _model->recordPressEnded();
  return true;
}

// The whole text counts as replaced, which gives the same answer as the edited range alone: shortening is
// always allowed, and otherwise the new length must stay within the limit. A refused paste goes whole.
void PlayRecordView::textEdited() {
  // Text that updateButtons writes comes from the model already and must not be checked or stored
  // again.
  if (_showingModel) return;
  const QString text = _textToSpeechEditView->toPlainText();
  if (_model->shouldChangeText(_model->text().size(), text)) {
    _model->setText(text);
    return;
  }
  // Putting the old text back would emit textChanged and enter this method again. The cursor is
  // then moved to the end because setPlainText leaves it at the start.
  const QSignalBlocker blocker(_textToSpeechEditView);
  _textToSpeechEditView->setPlainText(_model->text());
  _textToSpeechEditView->moveCursor(QTextCursor::End);
}

void PlayRecordView::updateButtons() {
  const auto controls = _model->controls();
  _createButton->setVisible(controls.createButton);
  _stopButton->setVisible(controls.stopButton);
  _recordingHintLabel->setVisible(controls.recordingHint);
  _progressInfoPanel->setVisible(controls.progressInfo);
  _textToSpeechEditView->setVisible(controls.textView);
  // The row is hidden as a whole when it has nothing to show, as in a recording that is no text
  // document, so that it takes no space.
  _textRow->setVisible(controls.textView || controls.stopButton);
  static_cast<QHBoxLayout*>(_textRow->layout())
      ->setAlignment(_stopButton, controls.stopButtonAtSide ? Qt::AlignRight : Qt::AlignHCenter);
  _talkAlertLabel->setVisible(controls.talkNotice);

  _showingModel = true;
  // This runs at every progress step, and setPlainText resets the cursor and the undo history, so
  // equal text is left alone. The flag around it makes textEdited ignore the signal.
  if (_textToSpeechEditView->toPlainText() != _model->text()) _textToSpeechEditView->setPlainText(_model->text());
  _showingModel = false;
  _textToSpeechEditView->setReadOnly(!_model->isTextEditable());
  const bool textMissing = _model->isTextMissing();
  _textToSpeechEditView->setPlaceholderText(
      textMissing ? localizedString(QStringLiteral("recordingTextNotHere"), homeView) : QString());
  // Nothing can be typed in place of a text that is not here: the hint offers only the recording.
  _recordingHintLabel->setText(localizedString(
      textMissing ? QStringLiteral("recordingHintTextNotHere") : QStringLiteral("recordingHint"), homeView));
  _startTimeLabel->setText(_model->startLabel());
  _endTimeLabel->setText(_model->endLabel());
  // The model does not bound its fraction, and a position may run past the announced duration:
  // 0.25 shows as 250, 1.02 is held at 1000.
  _progressBar->setValue(int(std::lround(std::clamp(_model->progress(), 0.0, 1.0) * 1000)));
  QPalette bar = _progressBar->palette();
  bar.setColor(QPalette::Highlight, _model->isRecordingProgress() ? GlobalColor::redColor() : GlobalColor::greenColor());
  _progressBar->setPalette(bar);
}
