/*
 * Turns a message's payload into a function that yields its text, holding copies so that it can
 * outlive the message.
 */
#include "model/CodableTextMessage.h"

#include <QJsonDocument>

CodableTextMessage::TextWriter CodableTextMessage::textWriter() const {
  if (!_messageJson) return [text = _messageText] { return text; };
  return [json = *_messageJson] { return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)); };
}
