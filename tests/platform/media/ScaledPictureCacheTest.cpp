/*
 * Checks a cache that decodes pictures on a thread of its own and scales them to cover a place on
 * screen. Part of the tests calls the cache's static functions directly and compares sizes,
 * outcomes or colours. The rest goes through a fixture: a request names a source, the decoding
 * thread runs that source's decode function, and the answer lands in a list the test reads. A gate
 * can hold that thread still while requests pile up, and a log shows which keys were decoded and
 * in what order. Since decoding runs alongside the test, each check on its results first waits for
 * the answers or for the cache to fall idle.
 */
#include "platform/media/ScaledPictureCache.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

namespace scaled_picture_cache_test {

namespace {

using Outcome = ScaledPictureCache::Outcome;
using Decoded = ScaledPictureCache::Decoded;

// A single flat colour is enough, since the tests that use these bytes compare only the size of
// what is decoded from them.
QByteArray jpeg(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(90, 140, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 50);
  return bytes;
}

// Format_RGB32 takes four bytes a pixel, so the 8 x 6 picture used below costs 8 * 6 * 4 = 192
// bytes, the unit in which the cost checks count. The fill is needed because a new QImage of a
// given size holds uninitialised pixels.
QImage picture(QSize size, const QColor& colour = Qt::darkGreen) {
  QImage made(size, QImage::Format_RGB32);
  made.fill(colour);
  return made;
}

// Holds the decoding thread inside a decode until the test lets it go.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(_mutex);
    _entered = true;
    _changed.notify_all();
    // Waiting releases the mutex, so entered() and open() can take it meanwhile. The condition is
    // tested before sleeping too: a gate opened earlier lets the thread straight through, and a
    // spurious wake-up does not.
    _changed.wait(lock, [this] { return _open; });
  }
  bool entered() {
    std::lock_guard lock(_mutex);
    return _entered;
  }
  // The gate stays open for good, so a second call changes nothing; a test may open it and
  // TearDown open it again.
  void open() {
    std::lock_guard lock(_mutex);
    _open = true;
    _changed.notify_all();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _entered = false;
  bool _open = false;
};

// The keys the decoding thread decoded, in its order.
class DecodeLog {
 public:
  // The decode function ignores the size it is asked for and hands back the same result each time,
  // so only the log tells one decode from two. It holds a pointer to this log, which must
  // therefore outlive each decode.
  ScaledPictureCache::Source source(const QString& key, Decoded decoded = {Outcome::decoded, picture({8, 6})}) {
    return {key, [this, key, decoded](QSize) {
              std::lock_guard lock(_mutex);
              _keys << key;
              return decoded;
            }};
  }
  // Returns a copy taken under the lock, because the decoding thread may append while the test
  // compares.
  QStringList keys() const {
    std::lock_guard lock(_mutex);
    return _keys;
  }

 private:
  mutable std::mutex _mutex;
  QStringList _keys;
};

class ScaledPictureCacheTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Open before waiting: a decode still held in the gate, as after a failed assertion, would
    // otherwise never end. The wait matters because members are destroyed in reverse order, so the
    // gate and the log go before the cache, and a decode still running would use them after their
    // end.
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
  }

  // A request whose answers are counted, kept until the test drops it.
  ScaledPictureCache::Request ask(const ScaledPictureCache::Source& source, QSize size = {50, 50}) {
    // A null result means the answer has already been given during the call. Otherwise the caller
    // has to hold on to the result, since dropping it withdraws the request.
    return cache->request(source, size, [this, key = source.key](const QImage& shown) {
      answers << key;
      lastShown = shown;
    });
  }
  // The decoding thread sits in a decode until the gate opens: what the test asks meanwhile waits behind it.
  void holdDecodingThread() {
    // Kept in a member so that the request outlives this helper. Its own answer later puts "held"
    // first in the list, while the log never shows it, as its decode function does not write
    // there.
    held = ask({QStringLiteral("held"), [this](QSize) {
                  gate.wait();
                  return Decoded{Outcome::decoded, picture({4, 4})};
                }});
    // Without this wait the thread might not have picked up the held request yet, and a later one
    // could be decoded ahead of it.
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
  }

  std::shared_ptr<ScaledPictureCache> cache = ScaledPictureCache::create();
  Gate gate;
  DecodeLog log;
  ScaledPictureCache::Request held;
  QStringList answers;
  QImage lastShown;
};

}  // namespace

TEST(ScaledPictureCacheDecodeTest, APictureIsDecodedAtTheSizeItCoversAndNoLarger) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QSize covered;
    // Empty when the bytes must give no picture at all.
    std::optional<QSize> decoded;
  };
  // The larger of the two ratios sets the scale, so both sides cover the place: 640 x 480 for 50 x
  // 50 is scaled by 50/480, giving 66 x 50. A picture too small in one direction is not enlarged,
  // but its long side is cut to four places: 180 stays under 4 * 50 = 200, while 400 is cut to
  // 200.
  const std::vector<Case> cases{
      {"a camera frame for a marker", jpeg({640, 480}), {50, 50}, QSize(66, 50)},
      {"a photo for a tile", jpeg({2048, 1536}), {207, 311}, QSize(414, 311)},
      {"a tall picture", jpeg({300, 900}), {50, 50}, QSize(50, 150)},
      {"smaller than the place: whole", jpeg({40, 30}), {50, 50}, QSize(40, 30)},
      {"larger one way only, a few places long: whole", jpeg({180, 30}), {50, 50}, QSize(180, 30)},
      {"larger one way only, far longer: its middle", jpeg({400, 30}), {50, 50}, QSize(200, 30)},
      {"no size: whole", jpeg({640, 480}), {}, QSize(640, 480)},
      {"no picture", QByteArray("not a picture"), {50, 50}, std::nullopt},
      {"a picture cut short", jpeg({640, 480}).left(20), {50, 50}, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto decoded = ScaledPictureCache::decode(test.bytes, test.covered);
    // Both must agree before the expected size is read below, or an empty optional would be
    // dereferenced.
    ASSERT_EQ(decoded.has_value(), test.decoded.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->size(), *test.decoded);
    }
  }
}

// A strip far thinner than its place was decoded and held whole: a PNG of 35 KB and 200000 x 60 pixels took 46 MB for
// a marker of 64 x 64. It keeps its middle, scaled to cover the place and at most four places long.
TEST(ScaledPictureCacheDecodeTest, AThinPictureKeepsItsMiddleAFewPlacesLong) {
  const QColor middle(40, 160, 60);
  // Red ends, the middle fifth green.
  const auto strip = [&](QSize size) {
    QImage made = picture(size, QColor(220, 30, 30));
    const bool wide = size.width() > size.height();
    const int length = wide ? size.width() : size.height();
    QPainter painter(&made);
    // The green band runs from two fifths to three fifths of the length, for 200000 pixels from
    // 80000 to 120000. The 256 pixels kept around the centre lie well inside it.
    painter.fillRect(wide ? QRect(length * 2 / 5, 0, length / 5, size.height())
                          : QRect(0, length * 2 / 5, size.width(), length / 5),
                     middle);
    return made;
  };
  const auto encoded = [](const QImage& made, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    made.save(&buffer, format, 90);
    return bytes;
  };
  const auto isMiddle = [&](const QColor& colour) {
    // The margin allows for the small colour shifts of JPEG and scaling, yet is far below the 180
    // steps of red between the ends and the middle.
    return std::abs(colour.red() - middle.red()) < 24 && std::abs(colour.green() - middle.green()) < 24 &&
           std::abs(colour.blue() - middle.blue()) < 24;
  };
  struct Case {
    const char* name;
    QImage made;
    const char* format;
    QSize covered;
    QSize kept;
  };
  // Four places of 64 make the 256. The strip of 20000 x 600 is first scaled by 64/600 to about
  // 2133 x 64 and then cut, so its 256 pixels show more of the original than an unscaled cut
  // would.
  const std::vector<Case> cases{
      {"a wide PNG, not scaled", strip({200000, 60}), "PNG", {64, 64}, {256, 60}},
      {"a tall JPEG, not scaled", strip({60, 20000}), "JPG", {64, 64}, {60, 256}},
      {"a wide JPEG larger both ways, scaled first", strip({20000, 600}), "JPG", {64, 64}, {256, 64}},
      {"in memory", strip({20000, 600}), nullptr, {64, 64}, {256, 64}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A failed decode becomes a null image, whose size of 0 x 0 fails the size check below.
    const QImage kept = test.format ? ScaledPictureCache::decode(encoded(test.made, test.format), test.covered).value_or(QImage())
                                    : ScaledPictureCache::inMemory("strip", test.made).decode(test.covered).picture;
    ASSERT_EQ(kept.size(), test.kept);
    // Opposite corners and the centre are all green only if the cut was taken from the middle; one
    // taken at either end would show red.
    for (const QPoint& at : {QPoint(0, 0), QPoint(kept.width() - 1, kept.height() - 1), kept.rect().center()})
      EXPECT_TRUE(isMiddle(kept.pixelColor(at))) << at.x() << "," << at.y() << ": " << kept.pixelColor(at).name().toStdString();
  }
}

TEST(ScaledPictureCacheDecodeTest, APictureInMemoryIsScaledToCoverThePlace) {
  const auto scaled = [](QSize size, QSize covered) {
    return ScaledPictureCache::inMemory("memory", picture(size)).decode(covered);
  };
  // The height decides: 60/300 is more than 60/400, so the width becomes 400 / 5 = 80.
  EXPECT_EQ(scaled({400, 300}, {60, 60}).picture.size(), QSize(80, 60));
  EXPECT_EQ(scaled({400, 300}, {60, 60}).outcome, Outcome::decoded);
  EXPECT_EQ(scaled({30, 30}, {60, 60}).picture.size(), QSize(30, 30)) << "never enlarged";
  EXPECT_EQ(ScaledPictureCache::inMemory("none", QImage()).decode({60, 60}).outcome, Outcome::absent);
}

TEST_F(ScaledPictureCacheTest, AKeptPictureIsHandedOverAtOnceWithoutAnotherDecode) {
  const auto source = log.source("A");
  const auto first = ask(source);
  EXPECT_NE(first, nullptr) << "the first request waits for its decode";
  EXPECT_TRUE(answers.isEmpty()) << "never decoded on the caller's thread";
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(lastShown.size(), QSize(8, 6));

  const auto second = ask(source);
  EXPECT_EQ(second, nullptr) << "nothing to wait for";
  EXPECT_EQ(answers.size(), 2) << "answered at once";
  EXPECT_EQ(log.keys(), QStringList{"A"});
  EXPECT_EQ(cache->count(), 1);
  EXPECT_EQ(cache->cost(), picture({8, 6}).sizeInBytes());

  // Another size is another picture.
  const auto larger = ask(source, {100, 100});
  // The log's picture is 8 x 6 for both sizes, so the second "A" in the log is what proves that
  // the size is part of what a kept picture is found by.
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(log.keys(), (QStringList{"A", "A"}));
}

TEST_F(ScaledPictureCacheTest, EqualRequestsShareOneDecodeAndTheLatestIsDecodedFirst) {
  holdDecodingThread();
  const auto older = ask(log.source("OLDER"));
  const auto newer = ask(log.source("NEWER"));
  const auto newerAgain = ask(log.source("NEWER"));
  gate.open();
  // Three requests and the held one make four answers, though only two decodes are logged: both
  // requests for NEWER are answered from one.
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
  EXPECT_EQ(log.keys(), (QStringList{"NEWER", "OLDER"})) << "what the user looks at now comes first";
  EXPECT_EQ(answers, (QStringList{"held", "NEWER", "NEWER", "OLDER"}));
}

TEST_F(ScaledPictureCacheTest, ADroppedRequestIsNeitherAnsweredNorDecoded) {
  holdDecodingThread();
  auto dropped = ask(log.source("DROPPED"));
  auto sharedKept = ask(log.source("SHARED"));
  auto sharedDropped = ask(log.source("SHARED"));
  // Dropped while the thread is still held, so neither decode can have begun. SHARED keeps one
  // request and is still decoded, but answers only that one.
  dropped.reset();
  sharedDropped.reset();
  EXPECT_TRUE(cache->isDecoding());
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
  EXPECT_EQ(log.keys(), QStringList{"SHARED"}) << "a picture nobody waits for is not decoded";
  EXPECT_EQ(answers, (QStringList{"held", "SHARED"}));

  // Asked again after it was dropped, it is decoded after all.
  const auto again = ask(log.source("DROPPED"));
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(log.keys(), (QStringList{"SHARED", "DROPPED"}));
}

TEST_F(ScaledPictureCacheTest, TheKeptPicturesStayWithinTheBoundTheLeastRecentlyAskedGoingFirst) {
  const qint64 onePicture = picture({8, 6}).sizeInBytes();
  // Room for exactly three pictures, 576 bytes. The fixture's cache is replaced before anything is
  // asked, so TearDown waits on the one the test used.
  cache = ScaledPictureCache::create(3 * onePicture);
  std::vector<ScaledPictureCache::Request> requests;
  for (const char* key : {"1", "2", "3"}) {
    requests.push_back(ask(log.source(key)));
    // Waiting after each request fixes the order of use; asked together, the latest would be
    // decoded first.
    ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
  }
  // The first is asked again, so the second is now the least recent.
  requests.push_back(ask(log.source("1")));
  requests.push_back(ask(log.source("4")));
  ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
  EXPECT_EQ(cache->count(), 3);
  EXPECT_LE(cache->cost(), cache->costLimit());
  EXPECT_EQ(log.keys(), (QStringList{"1", "2", "3", "4"}));

  // The kept ones are checked before "2" is asked for, because bringing that back pushes one of
  // them out.
  for (const char* key : {"1", "3", "4"}) EXPECT_EQ(ask(log.source(key)), nullptr) << key << " is still kept";
  requests.push_back(ask(log.source("2")));
  EXPECT_NE(requests.back(), nullptr) << "the least recently asked went";
  ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
  EXPECT_EQ(log.keys().last(), "2");
}

TEST_F(ScaledPictureCacheTest, ADamagedPictureIsRememberedAndAMissingOneAskedForAgain) {
  struct Case {
    const char* name;
    Outcome outcome;
    bool answeredAtOnceLater;
  };
  const std::vector<Case> cases{
      {"damaged", Outcome::damaged, true},
      {"still on its way", Outcome::absent, false},
      {"standing in", Outcome::standIn, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const QImage standIn = test.outcome == Outcome::standIn ? picture({5, 5}) : QImage();
    const auto source = log.source(test.name, {test.outcome, standIn});
    const auto first = ask(source);
    ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
    EXPECT_EQ(lastShown.isNull(), standIn.isNull()) << "shown as it came, yet not kept";
    // The log runs on through the cases, so each compares with the count before its second
    // request.
    const qsizetype decodes = log.keys().size();
    const auto later = ask(source);
    EXPECT_EQ(later == nullptr, test.answeredAtOnceLater);
    ASSERT_TRUE(waitUntil([&] { return !cache->isDecoding(); }));
    EXPECT_EQ(log.keys().size(), decodes + (test.answeredAtOnceLater ? 0 : 1));
  }
  // A damaged picture is remembered as such without counting as a kept one.
  EXPECT_EQ(cache->count(), 0);
}

TEST_F(ScaledPictureCacheTest, APlaceWithoutRoomShowsNothingAndDecodesNothing) {
  // A width of zero is enough to make the place empty; the answer, a null picture, comes within
  // the call.
  const auto request = ask(log.source("A"), {0, 40});
  EXPECT_EQ(request, nullptr);
  EXPECT_EQ(answers, QStringList{"A"});
  EXPECT_TRUE(lastShown.isNull());
  EXPECT_TRUE(log.keys().isEmpty());
}

TEST(ScaledPictureCacheFirstOfTest, TheFirstSourceWithAPictureWinsAndOneStillToComeLetsALaterOneStandIn) {
  const auto fixed = [](const QString& key, Outcome outcome, QSize size = {}) {
    return ScaledPictureCache::Source{key, [outcome, size](QSize) {
                                        return Decoded{outcome, size.isEmpty() ? QImage() : picture(size)};
                                      }};
  };
  struct Case {
    const char* name;
    std::vector<ScaledPictureCache::Source> sources;
    Outcome outcome;
    QSize size;
  };
  // Damaged sources are passed over, but one absent source changes the result: a later picture
  // then only stands in, and with no picture the outcome is absent even beside a damaged one.
  // Neither outcome is remembered by the cache, so the first source gets another chance when the
  // picture is next asked for.
  const std::vector<Case> cases{
      {"the first", {fixed("a", Outcome::decoded, {3, 3}), fixed("b", Outcome::decoded, {4, 4})}, Outcome::decoded, {3, 3}},
      {"after a damaged one",
       {fixed("a", Outcome::damaged), fixed("b", Outcome::decoded, {4, 4})},
       Outcome::decoded,
       {4, 4}},
      {"while the first is on its way",
       {fixed("a", Outcome::absent), fixed("b", Outcome::decoded, {4, 4})},
       Outcome::standIn,
       {4, 4}},
      {"nothing yet", {fixed("a", Outcome::absent), fixed("b", Outcome::damaged)}, Outcome::absent, {}},
      {"nothing ever", {fixed("a", Outcome::damaged), fixed("b", Outcome::damaged)}, Outcome::damaged, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto source = ScaledPictureCache::firstOf(test.sources);
    EXPECT_EQ(source.key, "a | b");
    const Decoded decoded = source.decode({10, 10});
    EXPECT_EQ(decoded.outcome, test.outcome);
    EXPECT_EQ(decoded.picture.isNull(), test.size.isEmpty());
    // Sizes are compared only for a real picture: a null image reports 0 x 0, whereas the default
    // QSize in the cases is -1 x -1.
    if (!decoded.picture.isNull()) {
      EXPECT_EQ(decoded.picture.size(), test.size);
    }
  }
}

}  // namespace scaled_picture_cache_test
