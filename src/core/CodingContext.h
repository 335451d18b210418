#pragma once

// How an item is being coded: the text of a change message for the server, or a file. Items leave
// their file-only keys out of messages and read or write their message-only keys only there.
struct CodingContext {
  bool isServerMessage = false;

  static CodingContext file() { return {}; }
  static CodingContext serverMessage() { return {true}; }
};
