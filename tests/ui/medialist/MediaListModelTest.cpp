/*
 * Builds a small object with media entries in each test and checks what MediaListModel lists,
 * offers and changes for it. The fixture keeps one object and one model on it. Rows are addressed
 * by section and row, which shift as sections open or entries go, so the tests look rows up by
 * entry id just before use. Changes are then checked in the object's container through the
 * entries' tags, or in the model's list. Some calls change only the container, and their result is
 * listed after a reload.
 */
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "settings/SettingsManager.h"
#include "ui/medialist/MediaListModel.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QFile>

namespace media_list_model_test {

using Button = MediaListModel::HeaderButton;
using RowAction = MediaListModel::RowAction;
using Rule = MediaListModel::OrderRule;
using Type = MediaEntryData::MediaType;

// The user's object "OBJ": the spoken entry "TALK" with the soundtracks "S1" and "S2", a text "NOTE", the
// picture "FACE", a soundtrack "LOST" of a missing entry and "DEEP", a soundtrack of a soundtrack.
class MediaListModelTest : public TagEditorFixture {
 protected:
  void SetUp() override {
    TagEditorFixture::SetUp();
    useObject("OBJ");
  }
  // Swaps in a new object under the given id and rebuilds the list from it. A test may call this
  // again to start over with untouched entries, as the one deleting soundtracks in both orders
  // does.
  void useObject(const QString& objectId) {
    object = own(objectId, {{"Description", "Harbour"}},
                 {{"TALK", {{"MediaType", "speak"}}},
                  {"S1", {{"MediaType", "speak"}, {"ParentSoundtrack", "TALK"}}},
                  {"S2", {{"MediaType", "speak"}, {"ParentSoundtrack", "TALK"}}},
                  {"NOTE", {{"MediaType", "textDoc"}}},
                  {"FACE", {{"MediaType", "avatar"}}},
                  {"LOST", {{"MediaType", "speak"}, {"ParentSoundtrack", "GONE"}}},
                  {"DEEP", {{"MediaType", "speak"}, {"ParentSoundtrack", "S1"}}}});
    model.setObject(object);
    model.reload();
  }
  // The settings are shared by the whole process and several tests end with editing off, so it is
  // turned on again here. Otherwise the next test would start without its edit actions.
  void TearDown() override {
    SettingsManager::shared()->setEditingEnabled(true);
    TagEditorFixture::TearDown();
  }
  // Looks in the object's container and not in the model, so it also finds entries the list leaves
  // out, such as "LOST" and "DEEP". An unknown id gives null.
  std::shared_ptr<MediaEntryLocalData> entry(const QString& id) const {
    return std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry(id));
  }
  // Searches just the rows the model currently counts. A soundtrack in a closed section is
  // therefore not found: expand its entry or turn selection mode on first. A miss is recorded as a
  // failure, but the test goes on with {-1, -1}.
  IndexPath rowOf(const QString& id) const {
    for (int section = 0; section < model.numberOfSections(); ++section) {
      for (int row = 0; row < model.numberOfRows(section); ++row) {
        const auto shown = model.entry({section, row});
        if (shown && shown->mediaId() == id) return {section, row};
      }
    }
    ADD_FAILURE() << "not listed: " << id.toStdString();
    return {-1, -1};
  }
  // Reads the model's tree instead of its rows, so soundtracks appear even while their section is
  // closed. Two leading spaces mark a soundtrack: "  S1" matches, plain "S1" does not.
  QStringList listed() const {
    QStringList ids;
    for (const auto& top : model.mediaList()) {
      ids << top->mediaId;
      for (const auto& sub : top->subs) ids << "  " + sub->mediaId;
    }
    return ids;
  }
  // Selection mode comes first because it opens the sections, which gives soundtracks a row for
  // rowOf to find. The ids are added to whatever is already selected.
  void select(const QStringList& ids) {
    model.setSelectionMode(true);
    for (const QString& id : ids) model.setSelected(rowOf(id), true);
  }
  // The id must exist, since the entry is used without a null check. An empty optional means the
  // tag is absent.
  std::optional<QString> tag(const QString& id, const QString& key) const { return entry(id)->tagValue(key); }

  // Declared before the object and the model, so it is constructed ahead of them and destroyed
  // after them.
  TemporaryHome temporaryHome;
  std::shared_ptr<ObjectLocalData> object;
  MediaListModel model;
};

TEST_F(MediaListModelTest, ListsTopLevelEntriesWithTheirSoundtracksOnly) {
  // The three sections are TALK, NOTE and FACE. LOST names a parent that does not exist, and
  // DEEP's parent S1 is itself a soundtrack, so neither gets a place.
  EXPECT_EQ(model.numberOfSections(), 3);
  const QStringList ids = listed();
  EXPECT_FALSE(ids.contains("LOST"));
  EXPECT_FALSE(ids.contains("  DEEP"));
  EXPECT_TRUE(ids.contains("  S1") && ids.contains("  S2"));
  const IndexPath talk = rowOf("TALK");
  EXPECT_EQ(model.numberOfRows(talk.section), 1) << "sections start closed";
  // The state has three values: open, closed, and none for an entry without soundtracks. An empty
  // optional does not equal false, so this also proves that TALK has an arrow.
  EXPECT_EQ(model.expandedState(talk), false);
  EXPECT_EQ(model.expandedState(rowOf("NOTE")), std::nullopt) << "no arrow without soundtracks";

  model.setExpanded("TALK", true);
  // Row 0 is the entry itself and its soundtracks follow: 1 + 2 = 3.
  EXPECT_EQ(model.numberOfRows(talk.section), 3);
  EXPECT_EQ(MediaListModel::level(rowOf("S2")), 1);
  model.setSelectionMode(true);
  // Closing a section during selection mode has no visible effect yet. Once the mode ends, TALK is
  // back to its single row.
  model.setExpanded("TALK", false);
  for (int section = 0; section < model.numberOfSections(); ++section)
    EXPECT_TRUE(model.mediaList()[static_cast<size_t>(section)]->isOpen) << "selection mode keeps all open";
  model.setSelectionMode(false);
  EXPECT_EQ(model.numberOfRows(talk.section), 1);

  model.setObject(nullptr);
  model.reload();
  EXPECT_EQ(model.numberOfSections(), 0);
}

TEST_F(MediaListModelTest, HeaderButtonsFollowTheSelection) {
  struct Case {
    const char* name;
    QStringList selected;
    bool editing;
    std::vector<Button> buttons;
  };
  // Buttons are compared in sequence, so their order counts too. Ordering needs several entries of
  // one level and parent: S1 and S2 qualify, TALK with S1 does not and also loses the remove
  // button.
  const std::vector<Case> cases{
      {"nothing selected", {}, true, {Button::addEntry}},
      {"nothing selected, editing off", {}, false, {}},
      {"one spoken entry", {"TALK"}, true, {Button::edit, Button::play, Button::remove}},
      {"one text", {"NOTE"}, true, {Button::edit, Button::remove}},
      {"two top-level entries", {"NOTE", "FACE"}, true, {Button::edit, Button::order, Button::remove}},
      {"two soundtracks of one entry", {"S2", "S1"}, true, {Button::edit, Button::order, Button::remove}},
      {"an entry and its soundtrack", {"TALK", "S1"}, true, {Button::edit}},
      {"editing off", {"NOTE", "FACE"}, false, {Button::order}},
      {"one spoken entry, editing off", {"TALK"}, false, {Button::play}},
  };
  for (const Case& c : cases) {
    SettingsManager::shared()->setEditingEnabled(c.editing);
    // Leaving selection mode has to drop the previous case's selection. If TALK stayed selected,
    // the case for NOTE alone would see two entries and expect the wrong buttons.
    model.setSelectionMode(false);
    select(c.selected);
    EXPECT_EQ(model.headerButtons(), c.buttons) << c.name;
  }
}

TEST_F(MediaListModelTest, ObjectWithoutTheRightToExtendOffersNoAddingAndOneUnremovableEntryHidesDelete) {
  // The object belongs to someone else, and of its two entries just MINE names the user as
  // creator.
  const auto foreign = own("FOREIGN", {{"CreatorId", "OTHER"}, {"UserGroupId", "X"}},
                           {{"MINE", {{"MediaType", "speak"}, {"CreatorId", "ME"}}}, {"THEIRS", {{"MediaType", "speak"}}}});
  model.setObject(foreign);
  model.reload();
  EXPECT_TRUE(model.headerButtons().empty());
  model.setSelectionMode(true);
  model.setSelected(rowOf("MINE"), true);
  EXPECT_EQ(model.headerButtons(), (std::vector<Button>{Button::edit, Button::play, Button::remove}));
  model.setSelected(rowOf("THEIRS"), true);
  // THEIRS takes away both edit and remove for the whole selection, while ordering is still
  // offered for two top-level entries.
  EXPECT_EQ(model.headerButtons(), (std::vector<Button>{Button::order}));
  // The model refuses by itself, independent of which buttons are shown, and leaves the entry in
  // place.
  EXPECT_FALSE(model.deleteEntries(model.mediaIds({rowOf("THEIRS")})));
  EXPECT_TRUE(foreign->mediaContainer()->mediaEntry("THEIRS"));
}

TEST_F(MediaListModelTest, RowActionsFollowRightsKindAndLevel) {
  // S1 has a row for rowOf only while TALK is open.
  model.setExpanded("TALK", true);
  struct Case {
    const char* name;
    QString id;
    bool editing;
    std::optional<QString> avatarId;
    std::vector<RowAction> leading;
    std::vector<RowAction> trailing;
  };
  // Adding is offered on top-level entries only, as a soundtrack cannot have soundtracks. The main
  // picture action disappears once the picture already holds that role.
  const std::vector<Case> cases{
      {"spoken entry", "TALK", true, {}, {RowAction::edit, RowAction::clone, RowAction::add}, {RowAction::remove}},
      {"soundtrack", "S1", true, {}, {RowAction::edit, RowAction::clone}, {RowAction::remove}},
      {"picture, no main picture named", "FACE", true, {},
       {RowAction::edit, RowAction::clone, RowAction::setMainAvatar, RowAction::add}, {RowAction::remove}},
      {"picture that is the main picture", "FACE", true, "FACE",
       {RowAction::edit, RowAction::clone, RowAction::add}, {RowAction::remove}},
      {"editing off", "FACE", false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SettingsManager::shared()->setEditingEnabled(c.editing);
    // An empty avatarId clears the tag, so no case inherits the main picture of the one before.
    object->setTagValue(ObjectData::avatarMediaIdTag, c.avatarId);
    EXPECT_EQ(model.leadingActions(rowOf(c.id)), c.leading) << c.name;
    EXPECT_EQ(model.trailingActions(rowOf(c.id)), c.trailing) << c.name;
  }
  // The last case left editing off and the main picture tag empty, so the FACE found below comes
  // from this call.
  SettingsManager::shared()->setEditingEnabled(true);
  EXPECT_TRUE(model.setMainAvatar(entry("FACE")));
  EXPECT_EQ(object->tagValue(ObjectData::avatarMediaIdTag), "FACE");
  EXPECT_FALSE(model.setMainAvatar(entry("TALK"))) << "only a picture becomes the main picture";
}

TEST_F(MediaListModelTest, DeletingAnEntryTakesItsSoundtracksAlong) {
  model.setExpanded("TALK", true);
  // S2 is named directly and also goes as a soundtrack of TALK. This overlap must not make the
  // deletion fail, and S1 goes without being named.
  EXPECT_TRUE(model.deleteEntries(model.mediaIds({rowOf("TALK"), rowOf("S2")})));
  const auto container = object->mediaContainer();
  for (const char* id : {"TALK", "S1", "S2"}) EXPECT_FALSE(container->mediaEntry(id)) << id;
  EXPECT_TRUE(container->mediaEntry("NOTE"));
  EXPECT_FALSE(listed().contains("TALK"));
  // No reload is called here: deleteEntries refreshes the list itself.
  EXPECT_EQ(model.numberOfSections(), 2);
  // An entry that went meanwhile is skipped; the others still go.
  EXPECT_TRUE(model.deleteEntries({"TALK", "NOTE"}));
  EXPECT_FALSE(container->mediaEntry("NOTE"));
  EXPECT_EQ(model.numberOfSections(), 1);
}

TEST_F(MediaListModelTest, DeletingTwoSoundtracksRemovesExactlyThoseInEitherOrder) {
  for (const bool reversed : {false, true}) {
    // Each pass needs its own object, because the first one removes the soundtracks.
    useObject(reversed ? "OBJ2" : "OBJ1");
    model.setExpanded("TALK", true);
    std::vector<IndexPath> rows{rowOf("S1"), rowOf("S2")};
    // Rows are turned into ids before anything is deleted. Deleting by row would go wrong: with
    // row 1 gone, the former row 2 has moved up to 1.
    if (reversed) std::swap(rows[0], rows[1]);
    EXPECT_TRUE(model.deleteEntries(model.mediaIds(rows)));
    EXPECT_FALSE(object->mediaContainer()->mediaEntry("S1"));
    EXPECT_FALSE(object->mediaContainer()->mediaEntry("S2"));
    EXPECT_TRUE(object->mediaContainer()->mediaEntry("TALK"));
    EXPECT_EQ(model.numberOfRows(rowOf("TALK").section), 1);
  }
  SettingsManager::shared()->setEditingEnabled(false);
  EXPECT_FALSE(model.deleteEntries(model.mediaIds({rowOf("NOTE")})));
  EXPECT_TRUE(object->mediaContainer()->mediaEntry("NOTE"));
}

TEST_F(MediaListModelTest, OrderingLinksTheEntriesAndDropsForeignLinksIntoTheChain) {
  // TALK points at FACE, which is about to head a new chain. The link must go, or FACE would be
  // reached from outside the chain.
  entry("TALK")->setTagValue(MediaEntryData::prefNextSpeakIdKey, "FACE");
  ASSERT_TRUE(model.orderEntries({entry("FACE"), entry("NOTE")}, Rule::asSelected, QDateTime::currentDateTimeUtc()));
  // The chain is linked both ways, FACE to NOTE and back, and its two ends carry no outward link.
  EXPECT_EQ(tag("FACE", MediaEntryData::prefPrevSpeakIdKey), std::nullopt);
  EXPECT_EQ(tag("FACE", MediaEntryData::prefNextSpeakIdKey), "NOTE");
  EXPECT_EQ(tag("NOTE", MediaEntryData::prefPrevSpeakIdKey), "FACE");
  EXPECT_EQ(tag("NOTE", MediaEntryData::prefNextSpeakIdKey), std::nullopt);
  EXPECT_EQ(tag("TALK", MediaEntryData::prefNextSpeakIdKey), std::nullopt);
  model.reload();
  const QStringList order = listed();
  EXPECT_LT(order.indexOf("FACE"), order.indexOf("NOTE"));

  EXPECT_FALSE(model.orderEntries({entry("TALK"), entry("S1")}, Rule::asSelected, QDateTime::currentDateTimeUtc()))
      << "an entry and its soundtrack are not ordered together";
}

TEST_F(MediaListModelTest, OrderingByCreationTimeIsStableAndTakesMissingTimesAsNow) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime early = now.addDays(-2);
  object->mediaContainer()->addMediaEntry(MediaEntryLocalData::initNew(Type::speak, std::nullopt, std::nullopt));
  entry("S1")->setCreationTime(std::nullopt);
  entry("S2")->setCreationTime(early);
  entry("DEEP")->setCreationTime(early);
  // DEEP is no child of TALK; only TALK's soundtracks take part, plus a third one made for the test.
  const auto third = entry("LOST");
  // The new parent makes LOST a sibling of S1 and S2, which ordering requires.
  third->setTagValue(MediaEntryData::parentSoundtrackKey, "TALK");
  third->setCreationTime(early);
  // Given are S1 without a time, then LOST and S2, both two days old. Sorting puts the two older
  // ones first in their given order and S1, counted as now, last: LOST, S2, S1.
  ASSERT_TRUE(model.orderEntries({entry("S1"), third, entry("S2")}, Rule::byCreationTime, now));
  EXPECT_EQ(tag("LOST", MediaEntryData::prefNextSpeakIdKey), "S2") << "equal times keep the given order";
  EXPECT_EQ(tag("S2", MediaEntryData::prefNextSpeakIdKey), "S1") << "a missing time counts as now";
  EXPECT_EQ(tag("S1", MediaEntryData::prefNextSpeakIdKey), std::nullopt);
}

TEST_F(MediaListModelTest, DraggingARowRelinksItsGroupInTheNewOrder) {
  // Selection mode opens TALK, so both soundtracks have rows to drag between.
  model.setSelectionMode(true);
  const QStringList before = listed();
  ASSERT_EQ(model.moveRow(rowOf("S2"), rowOf("S1")), MediaListModel::MoveResult::moved);
  model.reload();
  const QStringList after = listed();
  EXPECT_LT(after.indexOf("  S2"), after.indexOf("  S1"));
  // An unchanged size shows that relinking neither lost nor doubled an entry.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(model.moveRow(rowOf("S1"), rowOf("NOTE")), MediaListModel::MoveResult::refused)
      << "a soundtrack does not leave its entry";
}

TEST_F(MediaListModelTest, CloneStaysUnderTheSourcesParentWithoutItsLinks) {
  // The source gets a link first, so that there is something the copy must not take over.
  entry("S1")->setTagValue(MediaEntryData::prefNextSpeakIdKey, "S2");
  const auto copy = model.cloneEntry(entry("S1"));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->mediaId(), "S1");
  EXPECT_EQ(copy->parentSoundtrackId(), "TALK");
  EXPECT_EQ(copy->tagValue(MediaEntryData::prefNextSpeakIdKey), std::nullopt);
  const auto topCopy = model.cloneEntry(entry("NOTE"));
  ASSERT_TRUE(topCopy);
  EXPECT_EQ(topCopy->parentSoundtrackId(), std::nullopt);
  EXPECT_FALSE(listed().contains("  " + copy->mediaId())) << "listed once the list is rebuilt";
}

TEST_F(MediaListModelTest, NewEntriesGoUnderTheirParentAndARefusedOneLeavesNothing) {
  const auto top = model.addNewEntry(Type::webLink, std::nullopt);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->tagValue(MediaEntryData::mediaTypeKey), "webLink");
  const auto child = model.addNewEntry(Type::textDoc, QStringLiteral("NOTE"));
  ASSERT_TRUE(child);
  model.reload();
  model.setExpanded("NOTE", true);
  // Row 0 is NOTE, and row 1 is its only soundtrack, the new child.
  EXPECT_EQ(model.entry({rowOf("NOTE").section, 1})->mediaId(), child->mediaId());
  EXPECT_FALSE(model.addNewEntry(Type::speak, QStringLiteral("S1"))) << "no soundtrack of a soundtrack";

  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // Without a user id the entry is refused. The picture is passed along so that a file could have
  // been left behind.
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  const auto entriesBefore = object->mediaContainer()->mediaEntryTable().size();
  EXPECT_FALSE(model.addNewEntry(Type::avatar, std::nullopt, picture)) << "nobody signed in";
  EXPECT_EQ(object->mediaContainer()->mediaEntryTable().size(), entriesBefore);
  // The id "X" merely yields the folder where such pictures are stored. That folder must hold no
  // files after the refusal.
  const auto files = QDir(QFileInfo(*MediaEntryData::avatarImageFileURL("X")).path()).entryList(QDir::Files);
  EXPECT_TRUE(files.isEmpty()) << files.join(", ").toStdString();
}

}  // namespace media_list_model_test
