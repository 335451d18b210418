#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <utility>

// The content server stand-in (tools/content-server/server.js) on a free loopback port for one test.
// The constructor waits until it listens; the destructor stops it.
class ContentServerProcess {
 public:
  // options: extra command-line options, e.g. {"--drop-acks", "echo"}. Node starts in half a second on an idle
  // machine but in well over ten beside a build on two cores, so the start may take a minute before it fails.
  explicit ContentServerProcess(const QStringList& options = {},
                                std::chrono::milliseconds startLimit = std::chrono::milliseconds(60000));
  ~ContentServerProcess();
  ContentServerProcess(const ContentServerProcess&) = delete;
  ContentServerProcess& operator=(const ContentServerProcess&) = delete;

  bool isListening() const { return _port != 0; }
  quint16 port() const { return _port; }
  // ws://127.0.0.1:<port>
  QUrl url() const;

  // One control line on the server's stdin, e.g. {"push": "localMessage", "items": ["text"]}; returns once
  // the server has dealt with it (a failure of the test when it has not within the answers' limit).
  void send(const QJsonObject& control);

  // The object as the server holds it now (empty when it holds none), and the ids of the files it holds per
  // table ("sightImages", "mediaPictures", "recordings", "texts").
  std::pair<QJsonObject, QJsonObject> content(const QString& objectId);

  // What the server wrote to stderr so far, for failure messages.
  QString errorOutput();

 private:
  QProcess _process;
  quint16 _port = 0;
  int _controlLines = 0;
  QString _errorOutput;
};
