#pragma once

// A change message as a server item receives it once the server has accepted it.
class IncomingMessageProtocol {
 public:
  virtual ~IncomingMessageProtocol() = default;
};
