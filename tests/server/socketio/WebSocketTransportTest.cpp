/*
 * Runs WebSocketTransport against a FakeEngineServer and checks what it reports, in which order
 * and on which thread. The tests with a server open a transport with the handlers of a Reports
 * object and wait for the greeting "opened" before they send, drop or close, so a connection is
 * known to be up. Messages are passed as functions that return an optional text, which lets a test
 * see where and whether the text was made.
 */
#include "server/socketio/WebSocketTransport.h"

#include "server/socketio/FakeEngineServer.h"
#include "server/socketio/SocketManager.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

namespace web_socket_transport_test {

namespace {

bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// What the transport reported, and on which thread each report came.
struct Reports {
  QStringList texts;
  QStringList closings;
  // One report from another thread turns this false for good. It is also true when nothing was
  // reported, so it says something only beside a check that a report came.
  bool allOnMainThread = true;

  // The handlers hold a pointer to this object, so it must stay where it is and outlive the
  // transport. Each test declares it before the transport and so destroys it afterwards.
  WebSocketTransport::Handlers handlers() {
    return {[this](const QString& text) {
              allOnMainThread = allOnMainThread && onMainThread();
              texts.append(text);
            },
            [] {},
            [this](const QString& reason) {
              allOnMainThread = allOnMainThread && onMainThread();
              closings.append(reason);
            }};
  }
};

QUrl engineUrl(const FakeEngineServer& server) { return *SocketManager::engineUrl(server.url()); }

// Long messages are written and gathered away from the main thread, which only hands them over and gets them.
TEST(WebSocketTransportTest, MessagesAreWrittenAwayFromTheMainThreadAndReportedOnItInOrder) {
  FakeEngineServer server(QStringLiteral("opened"));
  Reports reports;
  const auto transport = WebSocketTransport::open(engineUrl(server), 1000000, reports.handlers());
  ASSERT_TRUE(waitUntil([&] { return !reports.texts.empty(); }));
  // Atomic because the function runs on another thread than the check. Its starting value would
  // pass the check as well; the arrival of "written there" proves that the function ran.
  std::atomic<bool> writtenOnMainThread = false;

  transport->send([] { return std::optional<QString>(QStringLiteral("first")); });
  transport->send([&writtenOnMainThread] {
    writtenOnMainThread = onMainThread();
    return std::optional<QString>(QStringLiteral("written there"));
  });
  // A function that returns no text sends nothing and does not hold up the queue: four calls give
  // three messages, with "last" still at the end.
  transport->send([] { return std::optional<QString>(); });
  transport->send([] { return std::optional<QString>(QStringLiteral("last")); });
  server.sendText(QStringLiteral("one"));
  server.sendText(QStringLiteral("two"));

  ASSERT_TRUE(waitUntil([&] { return server.received().size() == 3 && reports.texts.size() == 3; }));
  EXPECT_EQ(server.received(), (QStringList{"first", "written there", "last"}));
  EXPECT_FALSE(writtenOnMainThread);
  EXPECT_EQ(reports.texts, (QStringList{"opened", "one", "two"}));
  EXPECT_TRUE(reports.allOnMainThread);
  EXPECT_TRUE(reports.closings.empty());
}

TEST(WebSocketTransportTest, AConnectionTheServerDropsIsReportedOnceAndAClosedOneNoMore) {
  using namespace std::chrono_literals;
  FakeEngineServer server(QStringLiteral("opened"));
  Reports dropped;
  const auto droppedTransport = WebSocketTransport::open(engineUrl(server), 1000000, dropped.handlers());
  ASSERT_TRUE(waitUntil([&] { return !dropped.texts.empty(); }));
  server.dropNewest();
  ASSERT_TRUE(waitUntil([&] { return !dropped.closings.empty(); }));
  Reports closed;
  const auto closedTransport = WebSocketTransport::open(engineUrl(server), 1000000, closed.handlers());
  ASSERT_TRUE(waitUntil([&] { return !closed.texts.empty(); }));

  closedTransport->close(false);
  server.sendText(QStringLiteral("after the close"));
  server.dropNewest();

  // This wait is meant to run out: within 300 ms neither a second text nor a closing may reach the
  // closed transport. It also leaves time for a second closing of the dropped one before that
  // count is checked.
  EXPECT_FALSE(waitUntil([&] { return closed.texts.size() > 1 || !closed.closings.empty(); }, 300ms));
  EXPECT_EQ(dropped.closings.size(), 1);
  EXPECT_TRUE(dropped.allOnMainThread);
}

// The transport thread is held by a long message while more are queued behind it and the connection is given up.
TEST(WebSocketTransportTest, NothingQueuedIsWrittenOnceTheConnectionIsGivenUp) {
  FakeEngineServer server(QStringLiteral("opened"));
  Reports reports;
  const auto transport = WebSocketTransport::open(engineUrl(server), 1000000, reports.handlers());
  ASSERT_TRUE(waitUntil([&] { return !reports.texts.empty(); }));
  std::promise<void> release;
  std::atomic<bool> writing = false;
  transport->send([&writing, released = release.get_future().share()] {
    writing = true;
    released.wait();
    return std::optional<QString>(QStringLiteral("being written"));
  });
  // Kept in a variable and asserted only after the promise is fulfilled, so that the waiting
  // function is released on either outcome.
  const bool held = waitUntil([&] { return writing.load(); });
  transport->send([] { return std::optional<QString>(QStringLiteral("queued")); });
  // Closing comes before the release, so one function is still running and one still queued when
  // the connection is given up.
  transport->close(false);
  release.set_value();
  ASSERT_TRUE(held);

  // The thread writes in order, so the next connection's message comes after whatever the first still wrote.
  Reports next;
  const auto nextTransport = WebSocketTransport::open(engineUrl(server), 1000000, next.handlers());
  ASSERT_TRUE(waitUntil([&] { return !next.texts.empty(); }));
  nextTransport->send([] { return std::optional<QString>(QStringLiteral("after")); });
  ASSERT_TRUE(waitUntil([&] { return server.received().contains("after"); }));
  // "after" alone may arrive: not "queued", and not "being written" either, although its function
  // had already started.
  EXPECT_FALSE(waitUntil([&] { return server.received().size() > 1; }, std::chrono::milliseconds(300)));
  EXPECT_EQ(server.received(), QStringList{"after"});
}

TEST(WebSocketTransportTest, AConnectionThatCannotBeMadeIsReportedAsClosed) {
  Reports reports;
  const auto transport = WebSocketTransport::open(QUrl("ws://127.0.0.1:1/socket.io/"), 1000000, reports.handlers());
  ASSERT_TRUE(waitUntil([&] { return !reports.closings.empty(); }));
  EXPECT_TRUE(reports.texts.empty());
  EXPECT_TRUE(reports.allOnMainThread);
}

}  // namespace

}  // namespace web_socket_transport_test
