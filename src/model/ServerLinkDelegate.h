#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the model asks of the server link: where the group cache lives, and the count of media played
// automatically. The server link registers it; without it no groups are cached and nothing is counted.
class ServerLinkDelegate {
 public:
  virtual ~ServerLinkDelegate() = default;
  // Absent while the files cannot be placed.
  virtual std::optional<QString> serverGroupsFileUrl() const = 0;
  // A server medium at that path played without the visitor choosing it.
  virtual void mediaPlayed(const QStringList& path) = 0;
};
