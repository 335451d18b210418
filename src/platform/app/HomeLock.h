#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One guide per home, so that two never write the same files: the first start holds the home (a lock on a file in it,
// which the system lets go of however the process ends) and listens for later starts; a later start on the same home
// asks it to come to the front and ends. A guide that has begun to end no longer listens: a later start waits for it
// to end, then holds the home. A home on a file system without locks (a network home whose lock manager cannot be
// reached) is held without the lock, as long as the home can be written.
class HomeLock : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    // This start holds the home.
    holding,
    // The guide holding the home came to the front: this start ends.
    handedOver,
    // The home cannot be held (refusal() says why): this start ends.
    refused
  };

  // The longest wait for the guide that holds the home to answer.
  static constexpr int answerLimitMilliseconds = 10000;
  // The longest wait for a guide that ends to let go of the home.
  static constexpr int endingLimitMilliseconds = 60000;

  explicit HomeLock(QString homePath);
  ~HomeLock() override;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  Outcome acquire();
  const QString& homePath() const { return _homePath; }
  // Why the start was refused, in words for the user.
  const QString& refusal() const { return _refusal; }
  // The guide begins to end: later starts wait for it rather than ask it to come to the front.
  void stopListening();

 signals:
  // In the guide that holds the home: another start on it wants the guide in front.
  void anotherStart();

 private:
  enum class Locking { taken, heldByAnother, unavailable };
  enum class HandOver { done, noAnswer, nobodyListens };

  Locking lock(QString& cause);
  Outcome holdWithoutLock(const QString& cause);
  void listen();
  HandOver handOver() const;
  void answer();

  QString _homePath;
  QString _serverName;
  QString _refusal;
  int _descriptor = -1;
  std::unique_ptr<QLocalServer> _server;
};
