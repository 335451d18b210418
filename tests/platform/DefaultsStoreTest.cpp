#include "platform/app/DefaultsStore.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each store is checked twice: as written in this process, and as a fresh process reads its file.
class DefaultsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  std::vector<std::shared_ptr<DefaultsStore>> writeAndReopen(const std::vector<std::pair<QString, QVariant>>& values) {
    const QString path = directory.filePath(QStringLiteral("defaults.ini"));
    auto written = std::make_shared<DefaultsStore>(path);
    for (const auto& [key, value] : values) written->setValue(key, value);
    written->synchronize();
    // The settings of a path are cached for the whole process; a copy is read from disk.
    const QString copy = directory.filePath(QStringLiteral("copy%1.ini").arg(++copies));
    EXPECT_TRUE(QFile::copy(path, copy));
    return {written, std::make_shared<DefaultsStore>(copy)};
  }

  QTemporaryDir directory;
  int copies = 0;
};

}  // namespace

TEST_F(DefaultsStoreTest, ScalarsArePresentThenConvertedWhateverTheLocale) {
  struct Case {
    const char* key;
    QVariant stored;
    std::optional<bool> asBool;
    std::optional<QString> asString;
    std::optional<qint64> asInteger;
    std::optional<double> asDouble;
  };
  const std::vector<Case> cases{
      {"missing", QVariant(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"on", true, true, "true", 1, 1.0},
      {"off", false, false, "false", 0, 0.0},
      {"count", 42, true, "42", 42, 42.0},
      {"large", qint64(1) << 40, true, "1099511627776", qint64(1) << 40, 1099511627776.0},
      {"ratio", 2.5, true, "2.5", 2, 2.5},
      {"negative", -0.125, true, "-0.125", 0, -0.125},
      {"numberText", QStringLiteral("7"), true, "7", 7, 7.0},
      {"word", QStringLiteral("hello"), false, "hello", std::nullopt, std::nullopt},
      {"empty", QString(""), false, "", std::nullopt, std::nullopt},
      {"map", QVariantMap{{"a", "b"}}, false, std::nullopt, std::nullopt, std::nullopt},
  };
  std::vector<std::pair<QString, QVariant>> values;
  for (const auto& testCase : cases) {
    if (testCase.stored.isValid()) values.emplace_back(testCase.key, testCase.stored);
  }

  for (const auto& store : writeAndReopen(values)) {
    for (const auto& testCase : cases) {
      SCOPED_TRACE(testCase.key);
      EXPECT_EQ(store->boolValue(testCase.key), testCase.asBool);
      EXPECT_EQ(store->stringValue(testCase.key), testCase.asString);
      EXPECT_EQ(store->integerValue(testCase.key), testCase.asInteger);
      EXPECT_EQ(store->doubleValue(testCase.key), testCase.asDouble);
    }
  }
}

TEST_F(DefaultsStoreTest, MapsAndListsOfTextsKeepTheirShape) {
  using TextMap = QMap<QString, QString>;
  struct Case {
    const char* key;
    QVariant stored;
    std::optional<TextMap> asMap;
    std::optional<QStringList> asList;
  };
  const std::vector<Case> cases{
      {"tags", QVariantMap{{"Language", "de"}, {"Region", "Alps"}}, TextMap{{"Language", "de"}, {"Region", "Alps"}},
       std::nullopt},
      {"textMap", QVariant::fromValue(TextMap{{"x", "y"}}), TextMap{{"x", "y"}}, std::nullopt},
      {"notAllTexts", QVariantMap{{"count", 3}}, std::nullopt, std::nullopt},
      {"noIds", QStringList(), std::nullopt, QStringList()},
      {"oneId", QStringList{"A-1"}, std::nullopt, QStringList{"A-1"}},
      {"ids", QStringList{"A-1", "B, 2"}, std::nullopt, QStringList{"A-1", "B, 2"}},
      // The file cannot tell a single text from a list of one.
      {"number", 5, std::nullopt, QStringList{"5"}},
      {"missing", QVariant(), std::nullopt, std::nullopt},
  };
  std::vector<std::pair<QString, QVariant>> values;
  for (const auto& testCase : cases) {
    if (testCase.stored.isValid()) values.emplace_back(testCase.key, testCase.stored);
  }

  for (const auto& store : writeAndReopen(values)) {
    for (const auto& testCase : cases) {
      SCOPED_TRACE(testCase.key);
      EXPECT_EQ(store->stringMapValue(testCase.key), testCase.asMap);
      EXPECT_EQ(store->stringListValue(testCase.key), testCase.asList);
    }
  }
}
