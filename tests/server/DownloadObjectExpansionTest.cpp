#include "server/DownloadObjectExpansion.h"

#include "core/CodingContext.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace download_object_expansion_test {

namespace {

using Type = DownloadEntryType;

// "OBJ-G" (no content rank) has spoken texts in English, German, French and Italian, one German text that
// ignores its language and one without language, and trained pictures: plain, with content rank 0.75, one that
// unlocks the object, one without a kind, and a code activator that has a picture too.
class DownloadObjectExpansionTest : public ::testing::Test {
 protected:
  struct Setup {
    const char* name;
    QString currentLanguage;
    double base;
    bool needAll;
    bool locked;
  };
  // A text's language factor, or a trained picture's unlock penalty; absent when the file is not queued.
  struct Expected {
    Type type;
    const char* id;
    std::optional<double> added;
  };

  void SetUp() override {
    // Spanish is known but unused: it takes no rank, so French follows German directly.
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}, {"es", "es"}, {"fr", "fr"}});
  }

  static std::shared_ptr<ObjectServerData> storeObject(bool locked) {
    QFile file(fixturePath(QStringLiteral("downloads/language-object.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    if (locked) {
      QJsonObject tags = json["tags"].toObject();
      tags.insert("NeedUnlock", "true");
      json.insert("tags", tags);
    }
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
    // Content flags are rated by the object's group, which must be known.
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G1"));
    return object;
  }

  static DownloadFilterInfo filterInfo(const Setup& setup) {
    DownloadFilterInfo info;
    info.description = QStringLiteral("Test");
    info.filter = FilterData::create(std::nullopt, FilterData::LanguageDefaultMode::enabled);
    info.priority = setup.base;
    info.needAll = setup.needAll;
    return info;
  }

  // An item's own part of a value: base + (1 - content rank, 1 without) + 1 - score (0.5 when absent), or 200
  // when it fails a filter that wants all data. The scores are the model's ratings, not under test here.
  static double term(const TaggableData& item, std::optional<double> score, const DownloadFilterInfo& info) {
    const double s = score.value_or(0.5);
    if (s <= 0) return 200;
    return info.priority + (item.contentRank() ? 1 - *item.contentRank() : 1) + 1 - s;
  }

  TemporaryHome home;
};

// A text of a spoken entry is queued at o + t + f + 0.5: o the object's term, t the entry's, and the language
// factor f is 3 to the power of the language's rank (the current language 0, then the used languages in the
// settings' order), 3 without language or when the entry ignores it, and 200 for a language without rank when
// the filter wants all data (else the entry is left out). A trained picture is queued at its term + o + 0.1, and
// 200 later while the object is locked unless the activator unlocks it; a code activator's picture is not fetched.
TEST_F(DownloadObjectExpansionTest, LanguageFactorAndTrainedPictureValues) {
  const std::vector<std::pair<Setup, std::vector<Expected>>> table{
      {{"English", "en", 0, false, false},
       {{Type::textFile, "TXT-EN", 1},
        {Type::textFile, "TXT-DE", 3},
        {Type::textFile, "TXT-FR", 9},
        {Type::textFile, "TXT-IT", std::nullopt},
        {Type::textFile, "TXT-ANY", 3},
        {Type::sightFile, "SIGHT", 0},
        {Type::sightFile, "SIGHT-RANKED", 0},
        {Type::sightFile, "SIGHT-UNLOCKS", 0},
        {Type::sightFile, "UNTYPED", 0},
        {Type::sightFile, "CODE", std::nullopt}}},
      {{"German first", "de", 0, false, false},
       {{Type::textFile, "TXT-DE", 1}, {Type::textFile, "TXT-EN", 3}, {Type::textFile, "TXT-FR", 9}}},
      {{"all data", "en", 0, true, false},
       {{Type::textFile, "TXT-EN", 1}, {Type::textFile, "TXT-IT", 200}, {Type::textFile, "TXT-NONE", 3}}},
      {{"base 10", "en", 10, false, false},
       {{Type::textFile, "TXT-EN", 1}, {Type::textFile, "TXT-FR", 9}, {Type::sightFile, "SIGHT", 0}}},
      {{"locked", "en", 0, false, true},
       {{Type::textFile, "TXT-EN", 1},
        {Type::sightFile, "SIGHT", 200},
        {Type::sightFile, "SIGHT-RANKED", 200},
        {Type::sightFile, "SIGHT-UNLOCKS", 0}}},
  };
  for (const auto& [setup, expectations] : table) {
    SCOPED_TRACE(setup.name);
    SettingsManager::shared()->setCurrentLanguageId(setup.currentLanguage);
    const auto object = storeObject(setup.locked);
    const DownloadFilterInfo info = filterInfo(setup);
    DownloadQueue queue;
    DownloadObjectExpansion(queue, info).enqueueObject("OBJ-G", 0);
    const double own = term(*object, object->filterScore(*info.filter, true).score, info);
    const auto& values = queue.idToPriorityMap();
    for (const auto& expected : expectations) {
      SCOPED_TRACE(expected.id);
      const auto found = values.find({expected.type, expected.id});
      ASSERT_EQ(found != values.end(), expected.added.has_value());
      if (!expected.added) continue;
      double value = 0;
      if (expected.type == Type::textFile) {
        const auto entry = object->mediaContainer()->mediaEntry(found->second.value.at(1));
        value = own + term(*entry, entry->filterConformity(*info.filter).score, info) + *expected.added + 0.5;
      } else {
        const auto activator = object->activators().at(expected.id);
        value = term(*activator, activator->filterConformity(*info.filter).score, info) + own + *expected.added + 0.1;
      }
      EXPECT_NEAR(found->second.priority, value, 1e-9);
    }
  }
}

}  // namespace

}  // namespace download_object_expansion_test
