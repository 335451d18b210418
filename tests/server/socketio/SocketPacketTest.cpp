#include "server/socketio/SocketPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace socket_packet_test {

namespace {

using Type = SocketPacket::Type;

QJsonValue json(const char* text) {
  const auto document = QJsonDocument::fromJson(text);
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

const QJsonValue none(QJsonValue::Undefined);

struct WellFormed {
  QString text;
  Type type;
  QString nsp;
  std::optional<qint64> id;
  QJsonValue data;
};

TEST(SocketPacketTest, ParsesAndEncodesEachPacketKind) {
  const std::vector<WellFormed> cases{
      {"0", Type::connect, "/", std::nullopt, none},
      {"0{\"sid\":\"oSO0OpakmxvkkkjLAAAD\"}", Type::connect, "/", std::nullopt,
       json(R"({"sid":"oSO0OpakmxvkkkjLAAAD"})")},
      {"0/admin,{\"sid\":\"x\"}", Type::connect, "/admin", std::nullopt, json(R"({"sid":"x"})")},
      {"1", Type::disconnect, "/", std::nullopt, none},
      {"1/admin,", Type::disconnect, "/admin", std::nullopt, none},
      {"2[\"localMessage\",\"hello\"]", Type::event, "/", std::nullopt, json(R"(["localMessage","hello"])")},
      {"212[\"objectData\",{\"objectId\":\"A\"}]", Type::event, "/", 12, json(R"(["objectData",{"objectId":"A"}])")},
      {"2/admin,7[\"x\"]", Type::event, "/admin", 7, json(R"(["x"])")},
      {"30[{\"response\":\"Ok\"}]", Type::ack, "/", 0, json(R"([{"response":"Ok"}])")},
      {"3456[]", Type::ack, "/", 456, json("[]")},
      {"4{\"message\":\"Not authorized\"}", Type::connectError, "/", std::nullopt,
       json(R"({"message":"Not authorized"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto packet = SocketPacket::parse(c.text);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->type, c.type);
    EXPECT_EQ(packet->nsp, c.nsp);
    EXPECT_EQ(packet->id, c.id);
    EXPECT_EQ(packet->data, c.data);
    EXPECT_EQ(packet->encode(), c.text);
  }
}

TEST(SocketPacketTest, EncodedEventsSurviveTheRoundTrip) {
  SocketPacket packet;
  packet.type = Type::event;
  packet.id = 3;
  packet.data = json(R"(["appStarted",{"languageIds":["en","de"],"text":"Grüße, \"quoted\" 1,2"},null,1.5])");

  const auto parsed = SocketPacket::parse(packet.encode());

  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->encode(), packet.encode());
  EXPECT_EQ(parsed->data, packet.data);
  EXPECT_EQ(parsed->eventName(), "appStarted");
}

// The Engine.IO message goes out after its type digit; its length in bytes is checked against the server's limit.
TEST(SocketPacketTest, WritesItsTextAfterAPrefixWithTheLengthInUtf8) {
  struct Case {
    SocketPacket packet;
    QString text;
    qint64 utf8Length;
  };
  const std::vector<Case> cases{
      {{Type::connect, "/", std::nullopt, none}, "40", 2},
      {{Type::event, "/", 7, json(R"(["news","Grüße \"quoted\" \\ 🎵"])")},
       QString::fromUtf8(R"(427["news","Grüße \"quoted\" \\ 🎵"])"), 40},
      {{Type::ack, "/ädmin", 12, json(R"([{"response":"Ok"}])")}, QString::fromUtf8(R"(43/ädmin,12[{"response":"Ok"}])"),
       31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto [text, utf8Length] = c.packet.encodeAfter(u"4");
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(utf8Length, c.utf8Length);
  }
}

TEST(SocketPacketTest, RefusesPacketsThatBreakTheFormatOrDoNotFitTheirType) {
  const std::vector<QString> cases{
      "",
      "7",
      "x",
      "2",                         // event without data
      "2[]",                       // event without name
      "2[1,2]",                    // event name not a string
      "2{\"a\":1}",                // event data not an array
      "2[\"a\"",                   // broken JSON
      "2[\"a\"]trailing",          // text after the JSON
      "3[\"x\"]",                  // acknowledgement without id
      "35",                        // acknowledgement without data
      "35{\"a\":1}",               // acknowledgement data not an array
      "0[1]",                      // connect data not an object
      "1[\"x\"]",                  // disconnect with data
      "4[\"x\"]",                  // connect error data not an object
      "2\"text\"",                 // scalar data
      "21234567890123456[\"a\"]",  // id too long to be exact
      "5[\"a\"]",                  // binary event without attachment count
      "5x-[\"a\"]",                // binary event with a broken attachment count
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(SocketPacket::parse(text).has_value());
  }
}

TEST(SocketPacketTest, RecognisesBinaryPacketsSoTheyCanBeRefused) {
  const std::vector<std::pair<QString, Type>> cases{
      {"51-[\"picture\",{\"_placeholder\":true,\"num\":0}]", Type::binaryEvent},
      {"61-/admin,3[{\"_placeholder\":true,\"num\":0}]", Type::binaryAck},
  };
  for (const auto& [text, type] : cases) {
    SCOPED_TRACE(text.toStdString());
    const auto packet = SocketPacket::parse(text);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->type, type);
  }
}

}  // namespace

}  // namespace socket_packet_test
