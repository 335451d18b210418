#include "platform/ui/Window.h"
#include "playback/PreviewFixture.h"
#include "support/TestSupport.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeRow.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"

#include <QFile>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace play_order_test {

namespace {

using SectionType = PreviewDataModel::SectionType;

// The home over a scheduler whose requests stay on their way until the test answers them. Each object it shows speaks
// a main text followed by one more, both read from text files.
class PlayOrderTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    downloads = useSchedulerOnAStoppedClock();
    SharedInstance<AudioDataManager>::replace(audio);
    SettingsManager::shared()->setCurrentLanguageId("en");
    SettingsManager::shared()->playingFilter()->setLanguageEnabled("en", true);
    home = PreviewViewController::create();
    window.setRootViewController(home);
    window.resize(360, 640);
    window.show();
    drainMainQueue();
  }
  void TearDown() override {
    window.close();
    SharedInstance<AudioDataManager>::reset();
  }

  // A server object whose main text's file and follow-up's file the scheduler asks for.
  void publish(const QString& objectId, const QString& mainFile, const QString& followFile) {
    auto object = ObjectServerData::create();
    object->decode(
        PreviewObjects::objectJson(
            objectId, {{"UserGroupId", "G1"}},
            {{"MAIN", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Introduction"}}, mainFile},
             {"FOLLOW", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "MAIN"}}, followFile}},
            {}),
        CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
    downloads->setPriorityObject(objectId, objectId, DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
    drainMainQueue();
    downloads->tick();
    drainMainQueue();
  }


  // The visitor scrolls the home's player into sight and presses its play button.
  void pressPlay() const {
    touchHomeRow<ObjectPlayerCell>(*home, SectionType::player, [](auto& row) { row.playPauseButton()->click(); });
    drainMainQueue();
  }

  std::optional<QString> awaitedFile() const { return home->dataSource()->mainPlayerSectionData()->isWaitingForFile(); }

  const std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<DownloadsManager> downloads;
  TemporaryHome temporaryHome;
  Window window;
  std::shared_ptr<PreviewViewController> home;
};

}  // namespace

// Play starts with the main text: while its file is on its way the player waits for it, whatever comes first, and then
// goes on to the text that follows it. Only a main text the server refused is left out.
TEST_F(PlayOrderTest, PlayStartsWithTheMainTextEvenWhileItsFileIsOnItsWay) {
  struct Case {
    const char* name;
    bool followUpHere;
    bool mainRefused;
  };
  const std::vector<Case> cases{
      {"neither file here", false, false},
      {"the follow-up's file here, the main text's coming", true, false},
      {"the main text refused", true, true},
  };
  struct Act {
    const char* name;
    std::function<void()> perform;
  };
  const std::vector<Act> acts{
      {"the player's play button", [this] { pressPlay(); }},
      {"the main text tapped", [this] {
         home->openMediaEntry("MAIN");
         drainMainQueue();
       }},
  };
  int round = 0;
  for (const auto& c : cases) {
    for (const auto& act : acts) {
      SCOPED_TRACE(std::string(c.name) + ", " + act.name);
      const QString number = QString::number(++round);
      const QString objectId = "TOLD-" + number;
      const QString mainFile = "T-MAIN-" + number;
      const QString followFile = "T-FOLLOW-" + number;
      if (c.followUpHere) PreviewObjects::writeText(followFile, "More.");
      publish(objectId, mainFile, followFile);
      if (c.mainRefused) answerText(mainFile, DataRequestStatus::damaged);
      audio->stop();
      audio->played.clear();
      home->showObject(localObject(objectId), true, false);
      drainMainQueue();

      act.perform();
      if (c.mainRefused) {
        EXPECT_EQ(audio->played, QStringList({followFile})) << "the follow-up plays at once";
        continue;
      }
      EXPECT_EQ(audio->played, QStringList()) << "nothing starts ahead of the main text";
      EXPECT_EQ(awaitedFile(), mainFile);
      if (!c.followUpHere) {
        answerText(followFile, DataRequestStatus::success);
        EXPECT_EQ(audio->played, QStringList()) << "the follow-up's file came first";
        EXPECT_EQ(awaitedFile(), mainFile);
      }
      answerText(mainFile, DataRequestStatus::success);
      EXPECT_EQ(audio->played, QStringList({mainFile}));
      audio->finish();
      EXPECT_EQ(audio->played, QStringList({mainFile, followFile}));
      audio->finish();
      EXPECT_EQ(audio->played, QStringList({mainFile, followFile})) << "the chain ends after the follow-up";
    }
  }
}

}  // namespace play_order_test
