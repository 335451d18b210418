#include "platform/app/DefaultsStore.h"

#include "platform/app/DeviceIdentity.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace defaults_store_test {

namespace {

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
  using ListMap = QMap<QString, QStringList>;
  struct Case {
    const char* key;
    QVariant stored;
    std::optional<TextMap> asMap;
    std::optional<QStringList> asList;
    std::optional<ListMap> asListMap = std::nullopt;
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
      {"listsByUser", QVariantMap{{"", QStringList{"A-1", "B-2"}}, {"U-7", QStringList()}}, std::nullopt, std::nullopt,
       ListMap{{"", {"A-1", "B-2"}}, {"U-7", {}}}},
      {"notAllLists", QVariantMap{{"", QStringList{"A-1"}}, {"U-7", "B-2"}}, std::nullopt, std::nullopt, std::nullopt},
      {"noLists", QVariantMap(), TextMap(), std::nullopt, ListMap()},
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
      EXPECT_EQ(store->stringListMapValue(testCase.key), testCase.asListMap);
    }
  }
}

// The server knows this installation by its device id: a damaged defaults file must neither block the
// start nor pass without a word, and the id survives wherever it can still be found.
TEST(DefaultsFileTest, ADamagedFileIsKeptAsideAndTheDeviceIdSurvivesWhereItCan) {
  const QString id = QStringLiteral("0C9A2F4E-1B7D-4E8A-9F3C-5D6E7F8A9B0C");
  enum class Aside { none, renamed, copied };
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    Aside aside;
    bool keepsId;
    std::optional<bool> autoplay;
    QString deviceLine;
  };
  const auto content = [](const QByteArray& bytes) {
    return [bytes](const QString& path) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
  };
  const QByteArray idLine = "DeviceId=" + id.toLatin1() + "\n";
  const QString recovered = "Device ID recovered from the damaged user defaults";
  const QString notFound = "No device ID found in the damaged user defaults; a new one is made";
  const std::vector<Case> cases{
      {"intact", content("[General]\nIsAutoplayEnabled=false\n" + idLine), Aside::none, true, false, {}},
      {"a broken section before the id", content("[General]\nIsAutoplayEnabled=false\n[Gen\n" + idLine),
       Aside::copied, true, false, recovered},
      {"no settings at all", content(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")), Aside::copied, false,
       std::nullopt, notFound},
      {"a directory", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, Aside::renamed, false,
       std::nullopt, notFound},
      {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
       Aside::renamed, false, std::nullopt, notFound},
      {"a link to itself", [](const QString& path) { ASSERT_TRUE(QFile::link(path, path)); }, Aside::renamed, false,
       std::nullopt, notFound},
      {"settings without an id", content("[General]\nIsAutoplayEnabled=false\n"), Aside::none, false, false,
       "No device ID among the user defaults; a new one is made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryHome home;
    SharedInstance<DefaultsStore>::reset();
    const QString path = home.filePath("defaults.ini");
    const QString damaged = path + ".damaged";
    c.make(path);
    const QByteArray originalBytes = QFileInfo(path).isFile() ? contentOf(path) : QByteArray();
    const LogCapture log;

    const QString deviceId = DeviceIdentity::identifierForVendor();

    EXPECT_EQ(deviceId == id, c.keepsId) << deviceId.toStdString();
    EXPECT_FALSE(QUuid::fromString(deviceId).isNull());
    EXPECT_EQ(DefaultsStore::shared()->boolValue("IsAutoplayEnabled"), c.autoplay) << "what could be read stays";
    EXPECT_EQ(log.lines().filter("Damaged file defaults.ini (").size(), c.aside == Aside::none ? 0 : 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(c.deviceLine.isEmpty() ? 0 : 1, log.lines().count(c.deviceLine));
    EXPECT_EQ(QFileInfo(damaged).exists() || QFileInfo(damaged).isSymLink(), c.aside != Aside::none);
    if (c.aside == Aside::copied) {
      EXPECT_EQ(contentOf(damaged), originalBytes);
    }
    EXPECT_TRUE(QFileInfo(path).isFile()) << "the id is stored in a file of its own again";

    SharedInstance<DefaultsStore>::reset();
    EXPECT_EQ(DeviceIdentity::identifierForVendor(), deviceId) << "the id is kept from now on";
  }
  SharedInstance<DefaultsStore>::reset();
}

}  // namespace defaults_store_test
