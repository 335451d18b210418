#pragma once

#include "playback/AudioDataManager.h"
#include "support/TestSupport.h"

#include <QStringList>

// An audio manager that plays nothing: it remembers what it was asked to play and tells the playing
// delegate as the real one would, and a test says when a text has been heard to its end.
class ChainAudio : public AudioDataManager {
 public:
  bool play(const QString& name, bool, const QString&, bool) override {
    played.push_back(name);
    current = name;
    if (const auto delegate = playingDelegate()) delegate->didStartPlaying(name, true, 100);
    return true;
  }
  void stop() override {
    ++stops;
    if (current.isEmpty()) return;
    current.clear();
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying({}, false);
  }
  State state() const override { return current.isEmpty() ? State::idle : State::playing; }
  void finish() {
    current.clear();
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying({}, true);
    drainMainQueue();
  }

  QStringList played;
  QString current;
  int stops = 0;
};
