#pragma once

#include "model/ServerLinkDelegate.h"

// The server link behind what the model asks of it. Looked up at each call and made on first use, as a
// direct call would: the group cache's name depends on the server mode the link was made for.
class SharedServerLink : public ServerLinkDelegate {
 public:
  std::optional<QString> serverGroupsFileUrl() const override;
  void mediaPlayed(const QStringList& path) override;
};
