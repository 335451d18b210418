/*
 * Exercises Mutex's plain, read, write and timed sections with real threads and measured waits.
 * Holder occupies the lock from another thread for as long as it is in scope, so a test can run
 * sections against a lock that is already taken. Where timeout messages matter, a LogCapture is
 * made before the sections run and its lines are compared at the end.
 */
#include "core/Mutex.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace mutex_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Keeps the lock on a thread of its own until it goes away.
class Holder {
 public:
  explicit Holder(Mutex& mutex)
      : _thread([this, &mutex] {
          mutex.sync([this] {
            _locked.set_value();
            _release.get_future().wait();
          });
        }) {
    // Returns only once the thread is inside the section, so whatever follows the constructor
    // meets a taken lock.
    _locked.get_future().wait();
  }
  ~Holder() {
    // The release must come before the join: the thread waits for it inside the section, and
    // joining first would hang.
    _release.set_value();
    _thread.join();
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  // Both promises stand before the thread because members are initialised in this order and the
  // thread uses them at once.
  std::promise<void> _locked;
  std::promise<void> _release;
  std::thread _thread;
};

TEST(MutexTest, ReadAndWriteSectionsAgainstAHolderGiveUpAfterTheirLimitsPrintOnceAndSkipTheirBodies) {
  struct Attempt {
    std::function<bool(Mutex&, const std::function<void()>&)> section;
    std::chrono::milliseconds limit;
    // Starts as true, so the expected false can only come from the section.
    bool answer = true;
    Clock::duration waited{};
  };
  Attempt read{[](Mutex& m, const auto& body) { return m.read(body); }, 1000ms};
  Attempt write{[](Mutex& m, const auto& body) { return m.write(body); }, 2000ms};
  Mutex mutex;
  const LogCapture log;
  std::atomic<bool> ran = false;
  const Holder holder(mutex);

  const auto run = [&](Attempt& attempt) {
    const auto start = Clock::now();
    attempt.answer = attempt.section(mutex, [&] { ran = true; });
    attempt.waited = Clock::now() - start;
  };
  std::thread writer(run, std::ref(write));
  // The writer gives up about 2000 ms in and the reader, starting at 200 ms, about 1200 ms in.
  // That leaves some 800 ms of slack before the order in the log could flip.
  std::this_thread::sleep_for(200ms);
  std::thread reader(run, std::ref(read));
  reader.join();
  writer.join();

  EXPECT_FALSE(ran);
  for (const auto* attempt : {&read, &write}) {
    EXPECT_FALSE(attempt->answer);
    EXPECT_GE(attempt->waited, attempt->limit);
  }
  // The read section started later and still gave up first.
  EXPECT_EQ(log.lines(), (QStringList{"read lock timeout!", "write lock timeout!"}));
}

TEST(MutexTest, TheHolderEntersEverySectionAgainAtOnce) {
  Mutex mutex;
  const LogCapture log;
  std::vector<QString> entered;

  const int answer = mutex.sync([&] {
    EXPECT_TRUE(mutex.read([&] { entered.push_back("read"); }));
    EXPECT_TRUE(mutex.write([&] {
      // A limit of 0 ms leaves no time to wait, so success means the holding thread gets in
      // directly.
      EXPECT_TRUE(mutex.timedSection([&] { entered.push_back("timed"); }, "busy", 0ms));
      entered.push_back("write");
    }));
    return mutex.sync([] { return 42; });
  });

  EXPECT_EQ(answer, 42);
  EXPECT_EQ(entered, (std::vector<QString>{"read", "timed", "write"}));
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST(MutexTest, TimedSectionsOnTwoThreadsRunOneAfterTheOther) {
  Mutex mutex;
  std::atomic<int> inside = 0;
  std::atomic<int> mostInside = 0;
  const auto section = [&] {
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(mutex.timedSection(
          [&] {
            const int now = ++inside;
            mostInside = std::max(mostInside.load(), now);
            // Stays inside long enough for an overlap to show up as a count of 2.
            std::this_thread::sleep_for(2ms);
            --inside;
          },
          "busy", 5000ms));
    }
  };

  std::thread first(section);
  std::thread second(section);
  first.join();
  second.join();

  EXPECT_EQ(mostInside, 1);
}

TEST(MutexTest, APlainSectionWaitsForALongHolderWithoutAWord) {
  Mutex mutex;
  const LogCapture log;
  std::promise<void> locked;
  std::thread holder([&] {
    mutex.sync([&] {
      locked.set_value();
      // Longer than both the 1000 ms and 2000 ms limits above, so a section with either limit
      // would have logged by then.
      std::this_thread::sleep_for(2200ms);
    });
  });
  locked.get_future().wait();

  const auto start = Clock::now();
  const bool ran = mutex.sync([] { return true; });
  const auto waited = Clock::now() - start;
  holder.join();

  EXPECT_TRUE(ran);
  // Less than the 2200 ms sleep, because part of it may have passed before start was taken.
  EXPECT_GE(waited, 2000ms);
  EXPECT_TRUE(log.lines().isEmpty());
}

}  // namespace

}  // namespace mutex_test
