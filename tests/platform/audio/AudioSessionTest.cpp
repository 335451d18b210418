/*
 * Checks the two inputs that decide what AudioSession reports: the stored "audio/recordPermission"
 * value and the GUIDE_AUDIO_ROUTE environment variable. Both outlive a single session, so each
 * case sets its input before it constructs a new one.
 */
#include "platform/app/DefaultsStore.h"
#include "platform/audio/AudioSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace audio_session_test {

TEST(AudioSessionTest, ARequestGrantsTheMicrophoneAndRemembersItUnlessItWasRefused) {
  using Permission = AudioSession::RecordPermission;
  struct Case {
    // Absent means that the key is removed before the session is made, so a value left by the
    // previous case cannot count.
    std::optional<QString> stored;
    Permission before;
    bool granted;
    Permission after;
  };
  // A stored "maybe" is no known answer: it reads as undetermined, and a request then grants it
  // just as if nothing were stored.
  const std::vector<Case> cases{{std::nullopt, Permission::undetermined, true, Permission::granted},
                                {"granted", Permission::granted, true, Permission::granted},
                                {"denied", Permission::denied, false, Permission::denied},
                                {"maybe", Permission::undetermined, true, Permission::granted}};
  for (const auto& testCase : cases) {
    const auto defaults = DefaultsStore::shared();
    if (testCase.stored) {
      defaults->setValue("audio/recordPermission", *testCase.stored);
    } else {
      defaults->removeValue("audio/recordPermission");
    }
    AudioSession session;
    EXPECT_EQ(session.recordPermission(), testCase.before);
    std::optional<bool> answer;
    // The callback writes to a local by reference, so the queue has to be drained before this turn
    // of the loop ends.
    session.requestRecordPermission([&answer](bool granted) { answer = granted; });
    EXPECT_FALSE(answer) << "the answer comes later";
    drainMainQueue();
    EXPECT_EQ(answer, testCase.granted);
    EXPECT_EQ(session.recordPermission(), testCase.after);
  }
}

TEST(AudioSessionTest, TheConfiguredRouteWins) {
  using Port = AudioSession::PortType;
  const QByteArray previous = qgetenv("GUIDE_AUDIO_ROUTE");
  // The padded, capitalised " Headset " shows that spaces and case do not matter.
  const std::vector<std::pair<QByteArray, QList<Port>>> cases{{"speaker", {Port::builtInSpeaker}},
                                                              {" Headset ", {Port::headphones}}};
  for (const auto& [route, outputs] : cases) {
    qputenv("GUIDE_AUDIO_ROUTE", route);
    EXPECT_EQ(AudioSession().currentRouteOutputs(), outputs) << route.constData();
  }
  qputenv("GUIDE_AUDIO_ROUTE", previous);
}

}  // namespace audio_session_test
