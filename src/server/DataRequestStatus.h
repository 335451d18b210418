#pragma once

// The outcome of a server data request. The download scheduler retries failed requests later and gives
// up on damaged ones for the rest of the run, so the two must never be confused.
enum class DataRequestStatus {
  ignored,
  // The file or object revision is already here, or there is nobody to ask for.
  nothingToDo,
  success,
  // No usable answer: time-out, malformed acknowledgement, missing "response".
  failed,
  // A file cut short or garbled on its way: asked for again, and given up when it keeps coming so.
  notWhole,
  // The file came whole but the disk is full: the other files would find it full as well.
  noRoom,
  // The server refused, or its data cannot be decoded, stored or accepted.
  damaged,
  notExist
};
