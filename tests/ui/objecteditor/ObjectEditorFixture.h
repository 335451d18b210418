#pragma once

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "platform/audio/AudioFiles.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "ui/components/PlayRecordView.h"
#include "ui/components/PlayRecordViewModel.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QSize>
#include <QStringList>

#include <memory>

// The editing screens on the home screen's navigation in a window, as the preview pushes them, and the alerts
// they queue. It stands on the fixture that makes the data they edit.
template <class DataFixture>
class ObjectEditorFixture : public DataFixture {
 protected:
  void TearDown() override {
    qunsetenv("GUIDE_AUDIO_INPUT_FILE");
    AlertQueue::sequenced().clear();
    DataFixture::TearDown();
  }
  void push(const std::shared_ptr<ViewController>& screen, QSize windowSize) {
    navigation = NavigationController::create(homeScreen);
    window.setRootViewController(navigation);
    window.resize(windowSize);
    window.show();
    QApplication::setActiveWindow(&window);
    navigation->pushViewController(screen, false);
    drainMainQueue();
  }
  static std::shared_ptr<SequencedAlert> currentAlert() {
    drainMainQueue();
    return std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
  }
  // Recording reads one second of tone from this file, over and over, in place of a microphone.
  static void useToneAsAudioInput(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 1.0), 16000, 1));
    file.close();
    qputenv("GUIDE_AUDIO_INPUT_FILE", path.toUtf8());
  }
  // Holds the panel's create button down until more than 1.2 s are recorded, then lets go.
  static void recordWithPanel(PlayRecordView& panel, double maxDuration) {
    QTest::mousePress(panel.createButton(), Qt::LeftButton);
    panel.longPressDetector()->timer().stop();
    emit panel.longPressDetector()->longPressed(QPoint());
    ASSERT_TRUE(waitUntil([&] { return panel.model()->progress() * maxDuration > 1.2; }));
    QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
    drainMainQueue();
  }
  static QStringList titles(const SequencedAlert& alert) {
    QStringList list;
    for (const auto& action : alert.actions()) list.append(action->title());
    return list;
  }

  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<ViewController> homeScreen = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> navigation;
};
