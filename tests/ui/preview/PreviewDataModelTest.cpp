/*
 * Checks the observable model behind a preview and the section objects that share it. A section
 * looks up the chosen entry in its own object and writes the result into the model, which then
 * tells its observers. Those notices arrive through the main queue, so the tests drain it before
 * they count, and several edits made before one drain can show up as a single change. The
 * remaining tests cover ownership between model and section, the numbering of section types and
 * the state of a new section.
 */
#include "ui/preview/PreviewDataModel.h"

#include "support/TestSupport.h"
#include "ui/preview/PreviewObjects.h"

#include <gtest/gtest.h>

namespace preview_data_model_test {

namespace {

using SectionType = PreviewDataModel::SectionType;

class CountingObserver : public Observer {
 public:
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++changes; }
  int changes = 0;
};

class PreviewDataModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model->addObserver("test", observer);
    section = PreviewDataModel::CellData::create(SectionType::player, object, model, true, nullptr);
  }
  // Notices wait in the main queue, so the count is right only after a drain. The exchange sets it
  // back to zero, which lets the cases of one loop be counted separately.
  int changesAfterDrain() {
    drainMainQueue();
    return std::exchange(observer->changes, 0);
  }

  // SPEAK-PIC names a picture and SPEAK-BARE has no tags, so one object serves both outcomes of
  // the picture lookup.
  std::shared_ptr<ObjectLocalData> object = PreviewObjects::make(
      "OBJ-1", {}, {{"SPEAK-PIC", {{"MediaType", "speak"}, {"AvatarMediaId", "PIC-1"}}}, {"SPEAK-BARE", {}}});
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<CountingObserver> observer = std::make_shared<CountingObserver>();
  std::shared_ptr<PreviewDataModel::CellData> section;
};

}  // namespace

TEST_F(PreviewDataModelTest, TheSpeakToPlayBringsThePictureItsEntryNames) {
  struct Case {
    const char* name;
    std::optional<QString> before;
    std::optional<QString> id;
    std::optional<QString> avatar;
    int changes;
  };
  const std::vector<Case> cases{
      {"an entry naming a picture", std::nullopt, "SPEAK-PIC", "PIC-1", 1},
      {"an entry without a picture", "SPEAK-PIC", "SPEAK-BARE", std::nullopt, 1},
      {"an id the object does not hold is kept", "SPEAK-PIC", "ELSEWHERE", std::nullopt, 1},
      {"none clears both", "SPEAK-PIC", std::nullopt, std::nullopt, 1},
      {"the same id again changes nothing", "SPEAK-PIC", "SPEAK-PIC", "KEPT", 0},
      {"two absent ids are the same", std::nullopt, std::nullopt, "KEPT", 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Both values are put straight into the model. The cases that expect 0 show that these plain
    // setters tell observers nothing; the counted change comes from the section's call. KEPT is a
    // marker: it survives only when the section finds the same id and leaves early, while
    // ELSEWHERE, which the object lacks, is stored and clears the picture.
    model->setSpeakToPlayId(test.before);
    model->setCurrentFocusedAvatarId("KEPT");
    section->setSpeakToPlay(test.id);
    EXPECT_EQ(model->speakToPlayId(), test.id);
    EXPECT_EQ(model->currentFocusedAvatarId(), test.avatar);
    EXPECT_EQ(changesAfterDrain(), test.changes);
  }
}

TEST_F(PreviewDataModelTest, AResetEmptiesTheModelAndTellsItsObservers) {
  AttributedText text;
  text.append("Title", AttributedText::Attributes::description);
  model->setSelectedMainSpeakId("SPEAK-PIC");
  model->setSpeakToPlayId("SPEAK-PIC");
  model->setCurrentFocusedAvatarId("PIC-1");
  model->setShowAltText(true);
  model->setCurrentSpeakAltText(text);
  model->appendSection(section);
  model->reset();
  EXPECT_EQ(model->selectedMainSpeakId(), std::nullopt);
  EXPECT_EQ(model->speakToPlayId(), std::nullopt);
  EXPECT_EQ(model->currentFocusedAvatarId(), std::nullopt);
  EXPECT_FALSE(model->showAltText());
  EXPECT_TRUE(model->currentSpeakAltText().isEmpty());
  EXPECT_TRUE(model->sections().empty());
  EXPECT_EQ(changesAfterDrain(), 1);
}

TEST_F(PreviewDataModelTest, ABuildInsideOneBatchIsOneChange) {
  // Three edits, one of them made through the section rather than the model, must end as one
  // notice.
  model->performChanges(false, true, [&] {
    model->reset();
    model->appendSection(section);
    section->setSpeakToPlay("SPEAK-PIC");
  });
  EXPECT_EQ(changesAfterDrain(), 1);
}

TEST_F(PreviewDataModelTest, APreviewThatGoesTakesItsSectionsAlong) {
  model->appendSection(section);
  const std::weak_ptr<PreviewDataModel> weakModel = model;
  const std::weak_ptr<PreviewDataModel::CellData> weakSection = section;
  // Once the fixture lets go, the model's list is the section's last owner. If the section owned
  // its model in return, the two would hold each other and neither weak pointer would expire.
  section.reset();
  model.reset();
  EXPECT_TRUE(weakModel.expired()) << "a section must not keep its model alive";
  EXPECT_TRUE(weakSection.expired());
}

TEST(PreviewDataModelSectionTypeTest, RawValuesAreTheDisplayOrderAndNothingElse) {
  // The loop runs one step past both ends of the valid range 0 to 7, so -1 and 8 must give no
  // type.
  for (int value = -1; value <= 8; ++value) {
    SCOPED_TRACE(value);
    const auto type = PreviewDataModel::sectionTypeFromRawValue(value);
    ASSERT_EQ(type.has_value(), value >= 0 && value <= 7);
    if (type) {
      EXPECT_EQ(PreviewDataModel::rawValue(*type), value);
    }
  }
  // The round trip above would pass for any consistent numbering; this pins one value to its type.
  EXPECT_EQ(PreviewDataModel::sectionTypeFromRawValue(5), SectionType::parentObject);
}

TEST(PreviewDataModelSectionTest, ANewSectionIsActiveEmptyAndHasItsOwnId) {
  const auto model = PreviewDataModel::create();
  // A section can be made without an object. The fourth argument is what isMainSection returns
  // later.
  const auto first = PreviewDataModel::CellData::create(SectionType::text, nullptr, model, true, nullptr);
  const auto second = PreviewDataModel::CellData::create(SectionType::text, nullptr, model, false, nullptr);
  EXPECT_TRUE(first->isActive());
  EXPECT_TRUE(first->ids().isEmpty());
  EXPECT_TRUE(first->isMainSection());
  EXPECT_FALSE(second->isMainSection());
  EXPECT_NE(first->sectionId(), second->sectionId());
  EXPECT_EQ(first->common(), model);
}

}  // namespace preview_data_model_test
