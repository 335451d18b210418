#include "ui/camera/CameraStatusDisplay.h"

#include "core/AppUtilities.h"
#include "platform/app/SharedInstance.h"
#include "playback/MainPreviewManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace camera_status_display_test {

namespace {

MainPreviewManager::SelectedObjectInfo spotInfo(const QString& objectId) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  return info;
}

using AccuracyClass = CameraStatusDisplay::AccuracyClass;
using State = AudioDataManager::State;
const QString parentSoundtrack = MediaEntryData::parentSoundtrackKey;
const QString language = TaggableData::languageKey;

// A main speak "M" in the given language with subCount sub speaks in German.
void addSpeaks(const QString& mainLanguage, int subCount) {
  std::vector<CameraWorld::Entry> entries;
  entries.push_back({"M", {{language, mainLanguage}}});
  for (int n = 1; n <= subCount; ++n)
    entries.push_back({QString("S%1").arg(n), {{parentSoundtrack, "M"}, {language, "de"}}});
  CameraWorld::addObject("SEL", {{TaggableData::descriptionKey, "Selected"}}, entries);
  CameraWorld::localCopy("SEL");
}

struct CounterCase {
  const char* name;
  bool selected;
  QString mainLanguage;
  int subCount;
  std::optional<QString> lastSub;
  std::optional<int> lastSubIndex;
  QString mainText;
  QString subText;
  QString subAccText;
  bool subControlShown;
};

const QString german = languageFlagEmoji("de");
const QString independent = languageFlagEmoji(independentLanguageId());

const std::vector<CounterCase> counterCases{
    {"no selection", false, "de", 3, std::nullopt, std::nullopt, "", "", "", false},
    {"one sub speak shows the control with an empty counter", true, "de", 1, std::nullopt, std::nullopt, german, "",
     "", true},
    {"sub speaks without a played one show their number", true, "de", 5, std::nullopt, std::nullopt, german, "5",
     "5 parts", true},
    {"the third of five played", true, "de", 5, "S3", 2, german, "3/5", "Part 3 of 5", true},
    {"a language-independent main speak adds the sub speak's flag", true, "independent", 5, "S3", 2, independent,
     "3/5 " + german, "Part 3 of 5", true},
    {"no sub speaks", true, "de", 0, std::nullopt, std::nullopt, german, "", "", false},
};

class CameraSpeakCounters : public ::testing::TestWithParam<CounterCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(CameraSpeakCounters, FollowTheLastPlayedSpeaks) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  addSpeaks(test.mainLanguage, test.subCount);
  CameraStatusDisplay::Inputs inputs;
  if (test.selected) inputs.actions.selectedObjectInfo = CameraSelectedObjectInfo{"SEL", std::nullopt, false, {}};
  inputs.actions.lastPlayedMainSpeekId = "M";
  inputs.actions.lastPlayedSubSpeekId = test.lastSub;
  inputs.lastPlayedSubSpeekIndex = test.lastSubIndex;

  const auto controls = CameraStatusDisplay::controls(inputs);
  EXPECT_EQ(controls.mainSpeekCounterText, test.mainText);
  EXPECT_EQ(controls.subSpeekCounterText, test.subText);
  EXPECT_EQ(controls.subSpeekCounterAccText, test.subAccText);
  EXPECT_EQ(controls.subSpeekControlShown, test.subControlShown);
  EXPECT_EQ(controls.speakCount, test.selected ? 1 : 0);
  EXPECT_EQ(controls.mainSpeekControlHidden, !test.selected);
  // Nothing to list in the extended menu: its button shows only for a selection.
  EXPECT_EQ(controls.specialActionHidden, !test.selected);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraSpeakCounters, ::testing::ValuesIn(counterCases));

class CreatingSettings : public SettingsManager {
 public:
  bool isObjectCreationAllowed() const override { return allowed; }
  bool allowed = true;
};

struct CreateCase {
  const char* name;
  bool allowed;
  State audio;
  bool cameraActive;
  AccuracyClass location;
  bool atSpot;
  bool presetActivationObject;
  bool expected;
};

const std::vector<CreateCase> createCases{
    {"allowed, idle, camera on, good location", true, State::idle, true, AccuracyClass::active, false, false, true},
    {"not allowed", false, State::idle, true, AccuracyClass::precise, false, false, false},
    {"while a speak plays", true, State::playing, true, AccuracyClass::precise, false, false, false},
    {"while paused", true, State::paused, true, AccuracyClass::precise, false, false, true},
    {"camera off", true, State::idle, false, AccuracyClass::precise, false, false, false},
    {"poor location", true, State::idle, true, AccuracyClass::poor, false, false, false},
    {"no location but at an exclusive spot", true, State::idle, true, AccuracyClass::none, true, false, true},
    {"no location but a preset activation object", true, State::idle, true, AccuracyClass::none, false, true, true},
};

class CameraCreateButton : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CameraCreateButton, ShowsOnlyWhereAnObjectCanBePlaced) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  auto settings = std::make_shared<CreatingSettings>();
  settings->allowed = test.allowed;
  SharedInstance<SettingsManager>::replace(settings);
  if (test.presetActivationObject) settings->recordingPresets()->setTagValue("ActivationObjectId", "SPOT");
  if (test.atSpot) MainPreviewManager::shared()->setExclusiveSpotInfo(spotInfo("SPOT"));
  CameraStatusDisplay::Inputs inputs;
  inputs.audioState = test.audio;
  inputs.isCameraActive = test.cameraActive;
  inputs.locationAccuracy = test.location;

  const auto controls = CameraStatusDisplay::controls(inputs);
  EXPECT_EQ(controls.createShown, test.expected);
  EXPECT_EQ(controls.stopShown, test.audio == State::playing);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraCreateButton, ::testing::ValuesIn(createCases));

struct MatchedCase {
  const char* name;
  bool selected;
  std::optional<QString> objectClass;
  std::optional<QString> lastMain;
  std::optional<QString> lastSub;
  std::optional<QString> language;
  CameraStatusDisplay::MatchedTexts expected;
};

const std::vector<MatchedCase> matchedCases{
    {"no selection", false, "painting", "M", "S1", std::nullopt, {"", ""}},
    {"nothing played: the painter of the first enabled author relation", true, "painting", std::nullopt,
     std::nullopt, std::nullopt, {"Mona", "Painted by Leonardo"}},
    {"nothing played, not a painting", true, "sculpture", std::nullopt, std::nullopt, std::nullopt,
     {"Mona", "By Leonardo"}},
    {"the main speak's text", true, "painting", "M", std::nullopt, std::nullopt, {"Mona", "Intro"}},
    {"a sub speak's text moves the main speak's up", true, "painting", "M", "S1", std::nullopt,
     {"Intro", "Part one"}},
    {"a sub speak without text changes nothing", true, "painting", "M", "S2", std::nullopt, {"Mona", "Intro"}},
    {"in the language played", true, "painting", "M", std::nullopt, "de", {"Mona auf Deutsch", "Intro"}},
};

class CameraMatchedTexts : public ::testing::TestWithParam<MatchedCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(CameraMatchedTexts, ComposeTheTwoLinesUnderTheAim) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  const QString type = MediaEntryData::mediaTypeKey;
  const QString related = MediaEntryData::relatedObjectIdKey;
  const QString relation = MediaEntryData::relationTypeKey;
  CameraWorld::addObject("OFF",
                         {{TaggableData::descriptionKey, "Switched off"}, {TaggableData::isEnabledKey, "false"}});
  CameraWorld::addObject("AUTH", {{TaggableData::descriptionKey, "Leonardo"}});
  CameraWorld::Tags tags{{TaggableData::descriptionKey, "Mona"}, {"Description_de", "Mona auf Deutsch"}};
  if (test.objectClass) tags["ObjectClass"] = *test.objectClass;
  CameraWorld::addObject("SEL", tags,
                         {{"M", {{TaggableData::descriptionKey, "Intro"}}},
                          {"S1", {{parentSoundtrack, "M"}, {TaggableData::descriptionKey, "Part one"}}},
                          {"S2", {{parentSoundtrack, "M"}}},
                          {"R0", {{type, "relatedObj"}, {related, "OFF"}, {relation, "author"}}},
                          {"R1", {{type, "relatedObj"}, {related, "AUTH"}, {relation, "author"}}}});
  CameraWorld::localCopy("SEL");
  CameraStatusDisplay::Inputs inputs;
  if (test.selected) inputs.actions.selectedObjectInfo = CameraSelectedObjectInfo{"SEL", std::nullopt, false, {}};
  inputs.actions.lastPlayedMainSpeekId = test.lastMain;
  inputs.actions.lastPlayedSubSpeekId = test.lastSub;
  inputs.lastPlayedLanguageId = test.language;

  const auto texts = CameraStatusDisplay::matchedTexts(inputs);
  EXPECT_EQ(texts.title, test.expected.title);
  EXPECT_EQ(texts.extended, test.expected.extended);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraMatchedTexts, ::testing::ValuesIn(matchedCases));

struct UniversalCase {
  const char* name;
  std::function<void()> world;
  std::optional<QString> imageName;
  QColor parentAvatar;
  QString accText;
};

void PrintTo(const UniversalCase& test, std::ostream* os) { *os << test.name; }

// An id of full length: a parent reference compares only its first 36 characters.
const QString parentId = "PA000000-0000-4000-8000-000000000000";
const QString type = MediaEntryData::mediaTypeKey;

void addParent(bool withAvatar, bool localCopy) {
  CameraWorld::Tags tags{{TaggableData::descriptionKey, "Hall"}};
  std::vector<CameraWorld::Entry> entries;
  if (withAvatar) {
    tags[ObjectData::avatarMediaIdTag] = "AV";
    entries.push_back({"AV", {{type, "avatar"}}, true, Qt::red});
  }
  CameraWorld::addObject(parentId, tags, entries);
  if (localCopy) CameraWorld::localCopy(parentId);
}

void addChild(const std::vector<CameraWorld::Entry>& entries = {}) {
  CameraWorld::addObject("SEL", {{TaggableData::descriptionKey, "Selected"}, {"ParentObjectId", parentId + " x"}},
                         entries);
  CameraWorld::localCopy("SEL");
}

const std::vector<UniversalCase> universalCases{
    {"nothing to offer", [] { CameraWorld::addObject("SEL", {}); }, std::nullopt, {}, ""},
    {"the parent's own avatar from its local copy",
     [] {
       addParent(true, true);
       addChild();
     },
     std::nullopt, Qt::red, "Hall"},
    {"a parent known only from the server shows the role's image",
     [] {
       addParent(true, false);
       addChild();
     },
     "goToParent", {}, "Hall"},
    {"a local parent without avatar shows the role's image",
     [] {
       addParent(false, true);
       addChild();
     },
     "goToParent", {}, "Hall"},
    {"a typed link",
     [] {
       addChild({{"L", {{type, "webLink"}, {MediaEntryData::linkUrlKey, "https://example.org/"},
                        {MediaEntryData::linkTypeKey, "wikipedia"}}}});
     },
     "GoToWiki", {}, "Wikipedia"},
};

class CameraUniversalButton : public ::testing::TestWithParam<UniversalCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(CameraUniversalButton, ShowsTheLastUniversalActionsPicture) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  test.world();
  CameraStatusDisplay::Inputs inputs;
  inputs.actions.selectedObjectInfo = CameraSelectedObjectInfo{"SEL", std::nullopt, false, {}};

  const auto controls = CameraStatusDisplay::controls(inputs);
  EXPECT_EQ(controls.universalImageName, test.imageName);
  const auto& avatar = controls.universalParentAvatar;
  EXPECT_EQ(avatar ? avatar->decode({8, 8}).picture.pixelColor(0, 0) : QColor(), test.parentAvatar);
  EXPECT_EQ(controls.universalAction ? controls.universalAction->accText : QString(), test.accText);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraUniversalButton, ::testing::ValuesIn(universalCases));

struct AvatarCase {
  const char* name;
  QString objectId;
  std::optional<QString> language;
  std::optional<QString> lastMain;
  std::optional<QString> lastSub;
  QColor expected;
};

void PrintTo(const AvatarCase& test, std::ostream* os) { *os << test.name; }

const std::vector<AvatarCase> avatarCases{
    {"the sub speak's avatar", "SEL", std::nullopt, "M1", "S1", Qt::red},
    {"a sub speak without avatar falls back to the main speak's", "SEL", std::nullopt, "M1", "S2", Qt::blue},
    {"a sub speak naming no entry falls back to the main speak's", "SEL", std::nullopt, "M1", "S3", Qt::blue},
    {"the first auto-playable avatar under the main speak", "SEL", std::nullopt, "M2", std::nullopt, Qt::green},
    {"a top-level avatar in the language played", "SEL", "de", "M3", std::nullopt, Qt::magenta},
    {"the other top-level avatar in the other language", "SEL", "en", "M3", std::nullopt, Qt::cyan},
    {"none in the language: in any", "BARE", "en", "M", std::nullopt, Qt::magenta},
    {"nothing played: the top-level avatar", "BARE", std::nullopt, std::nullopt, std::nullopt, Qt::magenta},
    {"last the object's own", "OWN", std::nullopt, "M", std::nullopt, Qt::black},
    {"no picture at all", "NONE", "en", "M", std::nullopt, {}},
};

class CameraAvatarImage : public ::testing::TestWithParam<AvatarCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(CameraAvatarImage, FallsBackFromTheSpeakToTheObject) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  const QString avatarId = MediaEntryData::avatarMediaIdKey;
  const QString noAutoPlay = MediaEntryData::allowAutoPlayKey;
  const auto avatar = [&](const QString& id, const QColor& color, CameraWorld::Tags tags = {}) {
    tags[type] = "avatar";
    return CameraWorld::Entry{id, tags, true, color};
  };
  CameraWorld::addObject(
      "SEL", {},
      {{"M1", {{avatarId, "A-M1"}}},
       {"S1", {{parentSoundtrack, "M1"}, {avatarId, "A-S1"}}},
       {"S2", {{parentSoundtrack, "M1"}}},
       {"S3", {{parentSoundtrack, "M1"}, {avatarId, "MISSING"}}},
       {"M2", {}},
       {"M3", {}},
       avatar("A-M1", Qt::blue, {{parentSoundtrack, "M1"}, {noAutoPlay, "false"}}),
       avatar("A-S1", Qt::red, {{parentSoundtrack, "M1"}, {noAutoPlay, "false"}}),
       avatar("U-M2", Qt::yellow, {{parentSoundtrack, "M2"}, {noAutoPlay, "false"}}),
       avatar("V-M2", Qt::green, {{parentSoundtrack, "M2"}}),
       avatar("TOP-DE", Qt::magenta, {{language, "de"}}),
       avatar("TOP-EN", Qt::cyan, {{language, "en"}})});
  CameraWorld::addObject("BARE", {}, {{"M", {}}, avatar("TOP-DE", Qt::magenta, {{language, "de"}})});
  CameraWorld::addObject("OWN", {{ObjectData::avatarMediaIdTag, "AV"}},
                         {{"M", {}}, avatar("AV", Qt::black, {{noAutoPlay, "false"}})});
  CameraWorld::addObject("NONE", {}, {{"M", {}}});
  const auto object = CameraWorld::localCopy(test.objectId);

  const auto source = CameraStatusDisplay::avatarPictureSource(*object, test.language, test.lastMain, test.lastSub);
  const QImage image = source ? source->decode({8, 8}).picture : QImage();
  EXPECT_EQ(image.isNull() ? QColor() : image.pixelColor(0, 0), test.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraAvatarImage, ::testing::ValuesIn(avatarCases));

TEST(CameraActiveObjectsText, NamesTheReachOnlyWithAGoodLocation) {
  struct Case {
    int count;
    std::optional<double> accuracy;
    AccuracyClass accuracyClass;
    const char* expected;
  };
  for (const auto& test : std::vector<Case>{{0, 12.5, AccuracyClass::precise, "No objects in view"},
                                            {3, 12.5, AccuracyClass::active, "Objects in view: 3 (within 32 m)"},
                                            {3, 12.5, AccuracyClass::poor, "Objects in view: 3"},
                                            {3, std::nullopt, AccuracyClass::precise, "Objects in view: 3"}}) {
    EXPECT_EQ(CameraStatusDisplay::activeObjectsText(test.count, test.accuracy, test.accuracyClass), test.expected)
        << test.expected;
  }
}

TEST(CameraAccuracyImages, HaveOneImagePerClassGroup) {
  EXPECT_EQ(CameraStatusDisplay::accuracyImageName("location", AccuracyClass::precise), "location_signal_good");
  EXPECT_EQ(CameraStatusDisplay::accuracyImageName("compass", AccuracyClass::active), "compass_signal_week");
  EXPECT_EQ(CameraStatusDisplay::accuracyImageName("compass", AccuracyClass::poor), "compass_signal_none");
  EXPECT_EQ(CameraStatusDisplay::accuracyImageName("location", AccuracyClass::none), "location_signal_none");
}

}  // namespace

}  // namespace camera_status_display_test
