#include "platform/app/Log.h"

#include <gtest/gtest.h>

namespace log_test {

namespace {

struct OutsideCase {
  const char* name;
  QString text;
  qsizetype limit;
  QString logged;
};

class LogOutsideTest : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(LogOutsideTest, EscapesAndClips) {
  const OutsideCase& c = GetParam();
  EXPECT_EQ(Log::outside(c.text, c.limit), c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogOutsideTest,
    ::testing::Values(
        OutsideCase{"plain", QStringLiteral("Grüße, Museum"), 300, QStringLiteral("Grüße, Museum")},
        OutsideCase{"forgedLine", QStringLiteral("a\nServer approved\r\tb"), 300,
                    QStringLiteral("a\\nServer approved\\r\\tb")},
        OutsideCase{"backslashStaysReadable", QStringLiteral("a\\nb"), 300, QStringLiteral("a\\\\nb")},
        OutsideCase{"otherControls", QString::fromUtf16(u"a\u0000\u001b[31m\u2028b", 9), 300,
                    QStringLiteral("a\\u0000\\u001b[31m\\u2028b")},
        OutsideCase{"clipped", QString(1000, QLatin1Char('x')), 5, QStringLiteral("xxxxx… (1000 characters)")},
        OutsideCase{"surrogatePairNotSplit", QString::fromUtf16(u"ab\U0001F600c"), 3,
                    QStringLiteral("ab… (5 characters)")}),
    [](const ::testing::TestParamInfo<OutsideCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(LogTest, UrlsLoseTheirUserPart) {
  EXPECT_EQ(Log::url(QUrl(QStringLiteral("wss://admin:secret@example.org:443/socket.io/?EIO=4"))),
            QStringLiteral("wss://example.org:443/socket.io/?EIO=4"));
  EXPECT_EQ(Log::url(QUrl(QStringLiteral("ws://127.0.0.1:3000"))), QStringLiteral("ws://127.0.0.1:3000"));
}

// A link is logged as it was written, whether or not it is a URL: only a user part before the host goes.
TEST(LogTest, WrittenLinksLoseOnlyTheirUserPart) {
  const struct {
    QString written;
    QString logged;
  } cases[] = {
      {"ftp://guest:secret@museum.example/Museum Guide.pdf", "ftp://museum.example/Museum Guide.pdf"},
      {"https://a@b:c@museum.example/?day=next Sunday", "https://museum.example/?day=next Sunday"},
      {"https://museum.example/people/@anna", "https://museum.example/people/@anna"},
      {"https://museum.example/?by=anna@example.org", "https://museum.example/?by=anna@example.org"},
      {"mailto:anna@museum.example", "mailto:anna@museum.example"},
      {"not a link \t at all", "not a link \\t at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(Log::link(c.written), c.logged) << c.written.toStdString();
}

}  // namespace

}  // namespace log_test
