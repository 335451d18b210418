#pragma once

class QNetworkReply;

// A limit on the whole of a network reply. Qt's transfer timeout starts again with every byte, so a server
// that trickles its answer would hold the request for good; past the deadline the reply is aborted.
namespace ReplyDeadline {

void set(QNetworkReply* reply, int milliseconds);
// Whether the reply ended because its deadline passed.
bool hasPassed(const QNetworkReply& reply);

}  // namespace ReplyDeadline
