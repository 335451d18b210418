#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class CustomAlertView;
class PreviewViewController;

// A visitor for a guide that nobody can touch (the run command without a display): accepts the terms and turns
// on the group that the first start asks about, then, once the guide searches for the pictures of the objects on
// the device, presses Scan, lets the guide present what it found and
// speak it to the end, the texts that follow the object's own included (pressing play where a code's object
// waits for it), and presses Scan again, until the presses bring nothing new. The presses are the buttons a
// visitor would press, and every step is a plain log line, so that what the guide does without a screen can be
// read and heard afterwards.
class DemoTourWalk {
 public:
  static constexpr const char* enablingVariable = "GUIDE_DEMO_WALK";
  // After this many presses in a row that bring no new object, the tour has been walked.
  static constexpr int fruitlessPressLimit = 8;

  explicit DemoTourWalk(std::shared_ptr<PreviewViewController> home);
  DemoTourWalk(const DemoTourWalk&) = delete;
  DemoTourWalk& operator=(const DemoTourWalk&) = delete;

  bool isOver() const { return _over; }
  int presentedCount() const { return int(_presented.size()); }

 private:
  enum class Phase { waitingForHome, scanning, presenting, speaking };

  void step();
  void answerFirstStartQuestion();
  void pressScan();
  void noteRecognition();
  void watchScan();
  void watchPresentation();
  void watchSpeech();
  void noteSpokenText(const std::optional<QString>& mediaId);
  void finish();
  bool scanScreenIsOpen() const;
  bool picturesAreLearnt();
  std::optional<QString> textToPlay() const;
  static QString nameOf(const QString& objectId);
  static void say(const QString& line);

  std::shared_ptr<PreviewViewController> _home;
  QTimer _ticks;
  Phase _phase = Phase::waitingForHome;
  QElapsedTimer _inPhase;
  std::optional<QString> _recognised;
  std::optional<QString> _shownBeforePress;
  QSet<QString> _presented;
  QString _speakingName;
  std::optional<QString> _spokenText;
  bool _newlyPresented = false;
  bool _playPressed = false;
  bool _picturesOverdue = false;
  int _fruitlessPresses = 0;
  int _presses = 0;
  bool _over = false;
  QPointer<CustomAlertView> _answeredAlert;
};
