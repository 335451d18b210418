/*
 * Checks how a server acknowledgement, a JSON array, is read: which shape its first item has, how
 * Base64 text is decoded, and how typed values are taken from a record. Each reader is expected to
 * return an empty optional for input of another form instead of converting it.
 */
#include "server/Acknowledgement.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace acknowledgement_test {

namespace {

QJsonArray items(const char* json) { return QJsonDocument::fromJson(json).array(); }

TEST(AcknowledgementTest, ReadsItemZeroOnlyInTheFormAsked) {
  struct Case {
    const char* items;
    bool record;
    bool stringRecord;
    bool stringList;
  };
  // Only item 0 counts, so a record in second place after a 5 gives nothing. An empty inner list
  // is still a list of strings, but one number in it rules the list out.
  const std::vector<Case> cases{
      {"[]", false, false, false},
      {R"(["NO ACK"])", false, false, false},
      {R"([{"response": "Ok", "data": "x"}])", true, true, false},
      {R"([{"response": "Ok", "revision": 3}])", true, false, false},
      {R"([{"response": "Ok", "flag": true}])", true, false, false},
      {R"([{"response": "Ok", "nested": {}}])", true, false, false},
      {R"([["a", "b"]])", false, false, true},
      {R"([[]])", false, false, true},
      {R"([["a", 1]])", false, false, false},
      {R"([5, {"response": "Ok"}])", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const Acknowledgement acknowledgement(items(c.items));
    EXPECT_EQ(acknowledgement.record().has_value(), c.record);
    EXPECT_EQ(acknowledgement.stringRecord().has_value(), c.stringRecord);
    EXPECT_EQ(acknowledgement.stringList().has_value(), c.stringList);
  }
}

TEST(AcknowledgementTest, DecodesOnlyStrictBase64) {
  struct Case {
    QString text;
    std::optional<QByteArray> bytes;
  };
  // Empty text decodes to empty bytes, which differs from a failure. Missing padding, line ends,
  // spaces, the URL alphabet and data after the padding all make the whole text fail.
  const std::vector<Case> cases{
      {"QUJD", QByteArray("ABC")}, {"QUI=", QByteArray("AB")}, {"QQ==", QByteArray("A")}, {"", QByteArray()},
      {"QUI", std::nullopt},       {"QU\nJD", std::nullopt},   {"QUJD\n", std::nullopt},  {"QUJD\r\n", std::nullopt},
      {"QU JD", std::nullopt},     {"QU*D", std::nullopt},     {"QU-_", std::nullopt},    {"Q===", std::nullopt},
      {"QQ==QUJD", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(Acknowledgement::decodeBase64(c.text), c.bytes);
  }
}

TEST(AcknowledgementTest, TakesValuesOnlyOfTheirOwnType) {
  const QJsonObject record =
      QJsonDocument::fromJson(R"({"whole": 3, "fraction": 3.5, "text": "3", "flag": false, "list": ["a", 2]})")
          .object();
  EXPECT_EQ(Acknowledgement::integer(record, "whole"), 3);
  EXPECT_FALSE(Acknowledgement::integer(record, "fraction"));
  EXPECT_FALSE(Acknowledgement::integer(record, "text"));
  EXPECT_FALSE(Acknowledgement::integer(record, "missing"));
  EXPECT_EQ(Acknowledgement::string(record, "text"), QStringLiteral("3"));
  EXPECT_FALSE(Acknowledgement::string(record, "whole"));
  // An optional holding false equals false, while an empty one does not, so this tells a false
  // flag from a missing one.
  EXPECT_EQ(Acknowledgement::boolean(record, "flag"), false);
  EXPECT_FALSE(Acknowledgement::boolean(record, "text"));
  EXPECT_FALSE(Acknowledgement::strings(record.value("list")));
}

}  // namespace

}  // namespace acknowledgement_test
