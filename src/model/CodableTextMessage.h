#pragma once

#include "model/MessageBase.h"

#include <QString>

#include <memory>

// The one kind of change message that goes to the server: the command is also the event it is sent on,
// the parameters name the item concerned and the text carries the JSON payload.
class CodableTextMessage : public MessageBase {
 public:
  static std::shared_ptr<CodableTextMessage> create(QString command, QString commandParams, QString messageText) {
    return std::shared_ptr<CodableTextMessage>(
        new CodableTextMessage(std::move(command), std::move(commandParams), std::move(messageText)));
  }

  QString command;
  QString commandParams;
  QString messageText;

 private:
  CodableTextMessage(QString command_, QString commandParams_, QString messageText_)
      : command(std::move(command_)), commandParams(std::move(commandParams_)), messageText(std::move(messageText_)) {}
};
