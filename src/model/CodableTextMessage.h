#pragma once

#include "model/MessageBase.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one kind of change message that goes to the server: the command is also the event it is sent on,
// the parameters name the item concerned and the text carries the payload. A payload given as a JSON object is
// kept as the object, and its text (the object's compact JSON) is written only where it is needed: for a new
// object with its files it runs to many megabytes, which the server link writes away from the main thread.
class CodableTextMessage : public MessageBase {
 public:
  // Writes the text from a copy of the payload of its own, so it may run on any thread.
  using TextWriter = std::function<QString()>;

  static std::shared_ptr<CodableTextMessage> create(QString command, QString commandParams, QString messageText) {
    return std::shared_ptr<CodableTextMessage>(
        new CodableTextMessage(std::move(command), std::move(commandParams), std::move(messageText), std::nullopt));
  }
  static std::shared_ptr<CodableTextMessage> create(QString command, QString commandParams, QJsonObject messageJson) {
    return std::shared_ptr<CodableTextMessage>(
        new CodableTextMessage(std::move(command), std::move(commandParams), QString(), std::move(messageJson)));
  }

  QString command;
  QString commandParams;

  QString messageText() const { return textWriter()(); }
  // The object the payload was given as; nothing for a payload given as text.
  const std::optional<QJsonObject>& messageJson() const { return _messageJson; }
  TextWriter textWriter() const;

 private:
  CodableTextMessage(QString command_, QString commandParams_, QString messageText,
                     std::optional<QJsonObject> messageJson)
      : command(std::move(command_)),
        commandParams(std::move(commandParams_)),
        _messageText(std::move(messageText)),
        _messageJson(std::move(messageJson)) {}

  QString _messageText;
  std::optional<QJsonObject> _messageJson;
};
