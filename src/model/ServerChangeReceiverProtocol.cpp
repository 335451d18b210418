/*
 * Turns an exception met while reading a command's data into the error its receiver throws, and
 * logs the cause on the way. The error is built first, from the exception's own text, so the kind
 * of failure changes only the log lines. It is returned, not thrown, so the caller has to throw it
 * itself.
 */
#include "model/ServerChangeReceiverProtocol.h"

#include "core/DecodingError.h"
#include "platform/app/Log.h"

MessageApplicationError ServerChangeReceiverProtocol::parsingError(const QString& commandName,
                                                                   const std::exception& error) {
  const QString prefix = QStringLiteral("Error: Parsing command '%1': ").arg(commandName);
  const MessageApplicationError applicationError(prefix + QString::fromUtf8(error.what()));
  const auto* decodingError = dynamic_cast<const DecodingError*>(&error);
  if (!decodingError) {
    Log::print(prefix + QStringLiteral("Got exception!"));
    return applicationError;
  }
  const QString name = Log::outside(decodingError->name());
  const QString context = Log::outside(decodingError->description());
  switch (decodingError->kind()) {
    case DecodingError::Kind::typeMismatch:
      Log::print(prefix + QStringLiteral("Type '%1' mismatch: %2").arg(name, context));
      break;
    case DecodingError::Kind::valueNotFound:
      Log::print(prefix + QStringLiteral("Value '%1' not found: %2").arg(name, context));
      break;
    case DecodingError::Kind::keyNotFound:
      Log::print(prefix + QStringLiteral("key '%1' not found: %2").arg(name, context));
      break;
    case DecodingError::Kind::dataCorrupted:
      Log::print(prefix + QStringLiteral("Data corrupted!"));
      break;
  }
  // The kinds handled above all continue here, so the path is logged even for corrupted data,
  // whose own line gives no details.
  Log::print(
      QStringLiteral("codingPath: [%1]").arg(Log::outside(decodingError->codingPath().join(QStringLiteral(", ")))));
  return applicationError;
}
