#include "app/DemoTourWalk.h"

#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/Log.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

#include <utility>

namespace {

constexpr int tickMilliseconds = 200;
// The tour's frames go by in real time from the first press on: a busy machine, which learns the pictures seconds
// after they came, would let the first pieces pass unsearched. The first press waits for them, at most this long
// after the walk began, so that a picture that never comes holds the walk no longer.
constexpr qint64 longestWaitForPicturesMilliseconds = 90000;
// The scan screen searches the frames until it finds something; one that finds nothing for this long is closed.
constexpr qint64 longestScanMilliseconds = 60000;
// Once the scan screen has closed, the home shows what was found within moments.
constexpr qint64 longestPresentationMilliseconds = 5000;
// A picture's object speaks at once; a code's object waits for play, pressed after this pause.
constexpr qint64 playPressAfterMilliseconds = 3000;
// Also the longest pause between two texts of a chain, in which the next one's file may still be on its way.
constexpr qint64 longestWaitForSpeechMilliseconds = 15000;
constexpr int mostPresses = 60;

}  // namespace

DemoTourWalk::DemoTourWalk(std::shared_ptr<PreviewViewController> home) : _home(std::move(home)) {
  _inPhase.start();
  QObject::connect(&_ticks, &QTimer::timeout, [this] { step(); });
  _ticks.start(tickMilliseconds);
  say(QStringLiteral("walking the tour as a visitor would"));
}

void DemoTourWalk::say(const QString& line) { Log::print(QStringLiteral("Demo walk: ") + line); }

QString DemoTourWalk::nameOf(const QString& objectId) {
  const auto object = findObjectInWorlds(objectId);
  const auto name = object ? object->descriptionText(std::nullopt) : std::nullopt;
  return name && !name->isEmpty() ? Log::outside(*name) : objectId;
}

bool DemoTourWalk::scanScreenIsOpen() const { return _home->presentedViewController() != nullptr; }

// The text of the home's player chain that plays or comes next; none once the chain has ended.
std::optional<QString> DemoTourWalk::textToPlay() const {
  const auto player = _home->dataSource()->mainPlayerSectionData();
  const auto model = player ? player->common() : nullptr;
  return model ? model->speakToPlayId() : std::nullopt;
}

void DemoTourWalk::step() {
  answerFirstStartQuestion();
  switch (_phase) {
    case Phase::waitingForHome:
      if (_home->objectData() && _home->scanButton()->isEnabled() && !scanScreenIsOpen() && picturesAreLearnt()) {
        say(QStringLiteral("the home shows ") + nameOf(_home->objectData()->objectId()));
        pressScan();
      }
      break;
    case Phase::scanning:
      watchScan();
      break;
    case Phase::presenting:
      watchPresentation();
      break;
    case Phase::speaking:
      watchSpeech();
      break;
  }
}

// The first start asks whether the terms are accepted and whether the museum's content is wanted: yes to both.
void DemoTourWalk::answerFirstStartQuestion() {
  auto* alert = CustomAlertPresentationManager::shared()->currentAlert();
  // A tapped alert stays on screen while it fades out.
  if (!alert || !alert->isVisible() || alert == _answeredAlert) return;
  const QString title = alert->titleLabel()->text();
  QString answer;
  if (title == localizedString(QStringLiteral("confirmLicenseAlertTitle"), QStringLiteral("Settings")))
    answer = localizedString(QStringLiteral("ok"), QStringLiteral("Localizable"));
  else if (title == localizedString(QStringLiteral("subscribeGroupAlertTitle"), QStringLiteral("HomeView")))
    answer = localizedString(QStringLiteral("groupEnabled"), QStringLiteral("HomeView"));
  else
    return;
  for (auto* cell : alert->findChildren<ActionableView*>()) {
    if (cell->actionButton()->text() != answer) continue;
    _answeredAlert = alert;
    say(QStringLiteral("answered \"%1\" with \"%2\"").arg(title, answer));
    cell->actionButton()->click();
    return;
  }
}

// Every picture that the objects on the device name is on the device and searched for.
bool DemoTourWalk::picturesAreLearnt() {
  if (_inPhase.elapsed() > longestWaitForPicturesMilliseconds) {
    if (!std::exchange(_picturesOverdue, true)) say(QStringLiteral("pictures not all learnt; scanning all the same"));
    return true;
  }
  const auto manager = PhysicalObjectsManager::shared();
  bool learnt = true;
  forEachObjectInWorlds(false, [&](const std::shared_ptr<ObjectData>& object) {
    for (const QString& activatorId : object->activatorIds()) {
      const auto activator = object->findActivator(activatorId);
      if (activator && activator->activatorType() == ActivatorData::ActivatorType::sight &&
          !manager->visualRecoActivatorIds().contains(activatorId))
        learnt = false;
    }
  });
  return learnt;
}

void DemoTourWalk::pressScan() {
  if (_presses >= mostPresses || _fruitlessPresses >= fruitlessPressLimit) {
    finish();
    return;
  }
  ++_presses;
  _recognised.reset();
  _shownBeforePress = _home->objectData() ? std::optional(_home->objectData()->objectId()) : std::nullopt;
  say(QStringLiteral("Scan pressed"));
  _home->scanButton()->click();
  _phase = Phase::scanning;
  _inPhase.restart();
}

void DemoTourWalk::noteRecognition() {
  const auto& focused = MainPreviewManager::shared()->focusedObjectInfo();
  if (!focused || focused->objectId == _recognised) return;
  _recognised = focused->objectId;
  say(QStringLiteral("object recognised: ") + nameOf(*_recognised));
}

void DemoTourWalk::watchScan() {
  noteRecognition();
  if (scanScreenIsOpen()) {
    if (_inPhase.elapsed() > longestScanMilliseconds) {
      say(QStringLiteral("nothing found, scan screen closed"));
      _home->closeCameraView();
    }
    return;
  }
  _phase = Phase::presenting;
  _inPhase.restart();
}

void DemoTourWalk::watchPresentation() {
  noteRecognition();
  // The guide's focus passes on to the home, which then shows the object found.
  if (MainPreviewManager::shared()->focusedObjectInfo() && _inPhase.elapsed() < longestPresentationMilliseconds)
    return;
  const auto shown = _home->objectData();
  const std::optional<QString> shownId = shown ? std::optional(shown->objectId()) : std::nullopt;
  // The focus may come and go between two looks: an object that replaced the one shown before was found all the same.
  if (shownId && shownId != _shownBeforePress && shownId != _recognised) {
    _recognised = shownId;
    say(QStringLiteral("object recognised: ") + nameOf(*_recognised));
  }
  _newlyPresented = shownId && shownId == _recognised && !_presented.contains(*shownId);
  if (_newlyPresented) {
    _presented.insert(*shownId);
    _fruitlessPresses = 0;
    say(QStringLiteral("object presented: ") + nameOf(*shownId));
  } else {
    ++_fruitlessPresses;
  }
  _speakingName.clear();
  _spokenText.reset();
  _playPressed = false;
  _phase = Phase::speaking;
  _inPhase.restart();
}

// What the home presents is heard to its end before the next press: its text and those that follow it, which the
// home's player starts one after the other.
void DemoTourWalk::watchSpeech() {
  const auto text = textToPlay();
  if (AudioDataManager::shared()->state() == AudioDataManager::State::playing) {
    noteSpokenText(text);
    // From here on the wait counts from the last moment something was heard.
    _inPhase.restart();
    return;
  }
  if (!_speakingName.isEmpty()) {
    // Between one text's end and the next one's start the audio is idle while the chain still names a text.
    if (text && _inPhase.elapsed() < longestWaitForSpeechMilliseconds) return;
    say(QStringLiteral("finished speaking: ") + _speakingName);
    pressScan();
    return;
  }
  const qint64 waited = _inPhase.elapsed();
  if (!_newlyPresented) {
    // Found again: heard before, and what it says again is waited for only briefly.
    if (waited > playPressAfterMilliseconds) pressScan();
    return;
  }
  if (!_playPressed && waited > playPressAfterMilliseconds) {
    if (auto* player = _home->view()->findChild<ObjectPlayerCell*>(); player && player->isVisible()) {
      _playPressed = true;
      say(QStringLiteral("play pressed"));
      player->playPauseButton()->click();
      return;
    }
  }
  if (waited > longestWaitForSpeechMilliseconds) pressScan();
}

void DemoTourWalk::noteSpokenText(const std::optional<QString>& mediaId) {
  const auto shown = _home->objectData();
  if (!shown || (!_speakingName.isEmpty() && mediaId == _spokenText)) return;
  _speakingName = nameOf(shown->objectId());
  _spokenText = mediaId;
  const auto entry = mediaId ? shown->mediaContainer()->mediaEntry(*mediaId) : nullptr;
  if (!entry) {
    say(QStringLiteral("speaking: ") + _speakingName);
    return;
  }
  const auto title = entry->descriptionText(std::nullopt);
  say(QStringLiteral("speaking: %1, text \"%2\"").arg(_speakingName, title ? Log::outside(*title) : *mediaId));
}

void DemoTourWalk::finish() {
  _ticks.stop();
  _over = true;
  say(QStringLiteral("the tour is walked, %1 objects presented; the guide runs on until it is ended")
          .arg(_presented.size()));
}
