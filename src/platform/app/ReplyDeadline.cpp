#include "platform/app/ReplyDeadline.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

constexpr const char* passedProperty = "deadlinePassed";

}  // namespace

namespace ReplyDeadline {

void set(QNetworkReply* reply, int milliseconds) {
  // Tied to the reply, so that the timer goes with a reply that has finished and been deleted.
  QTimer::singleShot(milliseconds, reply, [reply] {
    reply->setProperty(passedProperty, true);
    reply->abort();
  });
}

bool hasPassed(const QNetworkReply& reply) { return reply.property(passedProperty).toBool(); }

}  // namespace ReplyDeadline
