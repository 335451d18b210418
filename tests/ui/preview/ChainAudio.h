#pragma once

#include "platform/audio/AudioSession.h"
#include "playback/AudioDataManager.h"
#include "support/TestSupport.h"

#include <QStringList>

#include <utility>

// An audio manager that plays nothing: it remembers what it was asked to play and tells the playing
// delegate as the real one would, and a test says when a text has been heard to its end.
class ChainAudio : public AudioDataManager {
 public:
  // A session whose outputs the test chooses: the loudspeaker, or headphones plugged in.
  class Session : public AudioSession {
   public:
    QList<PortType> currentRouteOutputs() const override { return {headset ? PortType::headphones : PortType::builtInSpeaker}; }
    bool headset = false;
  };

  ChainAudio() : ChainAudio(std::make_shared<Session>()) {}
  explicit ChainAudio(const std::shared_ptr<Session>& chosen) : AudioDataManager(chosen), session(chosen) {}

  bool play(const QString& name, bool, const QString&, bool playingMode) override {
    played.push_back(name);
    headsetOnly = playingMode;
    current = name;
    if (const auto delegate = playingDelegate()) delegate->didStartPlaying(name, true, 100);
    return true;
  }
  void stop() override {
    ++stops;
    if (current.isEmpty()) return;
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying(std::exchange(current, {}), false);
  }
  State state() const override { return current.isEmpty() ? State::idle : State::playing; }
  void finish() {
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying(std::exchange(current, {}), true);
    drainMainQueue();
  }

  const std::shared_ptr<Session> session;
  QStringList played;
  bool headsetOnly = false;
  QString current;
  int stops = 0;
};
