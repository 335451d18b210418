#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One guide per home, so that two never write the same files: the first start holds the home (a lock on a file in it,
// which the system lets go of however the process ends) and listens for later starts; a later start on the same home
// asks it to come to the front and ends.
class HomeLock : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    // This start holds the home.
    holding,
    // The guide holding the home came to the front: this start ends.
    handedOver,
    // Another guide holds the home and did not answer: this start ends.
    refused
  };

  // The longest wait for the guide that holds the home to answer.
  static constexpr int answerLimitMilliseconds = 10000;

  explicit HomeLock(QString homePath);
  ~HomeLock() override;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  Outcome acquire();
  const QString& homePath() const { return _homePath; }

 signals:
  // In the guide that holds the home: another start on it wants the guide in front.
  void anotherStart();

 private:
  bool lock();
  void listen();
  bool handOver() const;
  void answer();

  QString _homePath;
  QString _serverName;
  int _descriptor = -1;
  std::unique_ptr<QLocalServer> _server;
};
