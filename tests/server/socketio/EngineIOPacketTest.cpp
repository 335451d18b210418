/*
 * Checks how one text frame is split into a type and its data, and how the session is read from
 * the data of an open packet. Both parsers return an empty optional for input they refuse, so the
 * tests compare has_value() before they look inside. Frames that parse also have to encode back to
 * the same text.
 */
#include "server/socketio/EngineIOPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine_i_o_packet_test {

namespace {

using Type = EngineIOPacket::Type;

TEST(EngineIOPacketTest, ParsesTheTypeDigitAndKeepsTheRestAsData) {
  struct Case {
    QString text;
    std::optional<Type> type;
    QString data;
  };
  // Only the first character is the type: "42[...]" is a message whose data begins with "2". An
  // empty frame, the digit 7 and a leading letter yield no packet.
  const std::vector<Case> cases{
      {"0{\"sid\":\"a\"}", Type::open, "{\"sid\":\"a\"}"},
      {"1", Type::close, ""},
      {"2", Type::ping, ""},
      {"3", Type::pong, ""},
      {"42[\"event\",1]", Type::message, "2[\"event\",1]"},
      {"4", Type::message, ""},
      {"6", Type::noop, ""},
      {"", std::nullopt, ""},
      {"7", std::nullopt, ""},
      {"x2", std::nullopt, ""},
      {"b4AAEC", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto packet = EngineIOPacket::parse(c.text);
    ASSERT_EQ(packet.has_value(), c.type.has_value());
    // Both are empty here, so there is nothing to compare.
    if (!packet) continue;
    EXPECT_EQ(packet->type, *c.type);
    EXPECT_EQ(packet->data, c.data);
    EXPECT_EQ(packet->encode(), c.text);
  }
}

TEST(EngineIOPacketTest, ReadsTheSessionFromTheOpenPacket) {
  const auto info = EngineIOPacket::OpenInfo::parse(
      R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");

  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->sid, "lv_VI97HAXpY6yYWAAAC");
  EXPECT_EQ(info->pingInterval, std::chrono::milliseconds(25000));
  EXPECT_EQ(info->pingTimeout, std::chrono::milliseconds(20000));
  EXPECT_EQ(info->maxPayload, 1000000);
}

TEST(EngineIOPacketTest, RefusesOpenPacketsWithoutAUsableSession) {
  // The ping interval has to be a whole, non-negative number; 1e12 is whole but still too large to
  // be accepted. A missing maxPayload is fine, a text in its place is not.
  const std::vector<QString> cases{
      "",
      "[]",
      "not json",
      R"({"pingInterval":25000,"pingTimeout":20000})",
      R"({"sid":"","pingInterval":25000,"pingTimeout":20000})",
      R"({"sid":5,"pingInterval":25000,"pingTimeout":20000})",
      R"({"sid":"a","pingTimeout":20000})",
      R"({"sid":"a","pingInterval":"25000","pingTimeout":20000})",
      R"({"sid":"a","pingInterval":-1,"pingTimeout":20000})",
      R"({"sid":"a","pingInterval":2.5,"pingTimeout":20000})",
      R"({"sid":"a","pingInterval":1e12,"pingTimeout":20000})",
      R"({"sid":"a","pingInterval":25000,"pingTimeout":20000,"maxPayload":"big"})",
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data.toStdString());
    EXPECT_FALSE(EngineIOPacket::OpenInfo::parse(data).has_value());
  }
}

TEST(EngineIOPacketTest, AnOpenPacketWithoutPayloadLimitHasNone) {
  const auto info = EngineIOPacket::OpenInfo::parse(R"({"sid":"a","pingInterval":0,"pingTimeout":0})");

  ASSERT_TRUE(info.has_value());
  // 0 stands for no limit, and ping times of 0 are accepted.
  EXPECT_EQ(info->maxPayload, 0);
}

}  // namespace

}  // namespace engine_i_o_packet_test
