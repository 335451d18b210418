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
  // options: extra command-line options, e.g. {"--drop-acks", "echo"}.
  explicit ContentServerProcess(const QStringList& options = {},
                                std::chrono::milliseconds startLimit = std::chrono::milliseconds(20000));
  ~ContentServerProcess();
  ContentServerProcess(const ContentServerProcess&) = delete;
  ContentServerProcess& operator=(const ContentServerProcess&) = delete;

  bool isListening() const { return _port != 0; }
  quint16 port() const { return _port; }
  // ws://127.0.0.1:<port>
  QUrl url() const;

  // One control line on the server's stdin, e.g. {"push": "localMessage", "items": ["text"]}; returns once
  // the server has dealt with it.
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
