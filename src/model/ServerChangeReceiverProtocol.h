#pragma once

#include "model/IncomingMessageProtocol.h"

#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>

// Why an accepted change message could not be applied; the server link then counts the message as failed.
class MessageApplicationError : public std::runtime_error {
 public:
  explicit MessageApplicationError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// A server item that applies the changes the server accepted. A message it cannot apply (unreadable data,
// a command it does not know) leaves it unchanged and throws MessageApplicationError.
class ServerChangeReceiverProtocol {
 public:
  virtual ~ServerChangeReceiverProtocol() = default;
  virtual void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) = 0;

  // Prints why the data of a command could not be read ("Error: Parsing command '<commandName>': ..."), in
  // the lines every receiver shares, and answers the error to throw.
  static MessageApplicationError parsingError(const QString& commandName, const std::exception& error);
};
