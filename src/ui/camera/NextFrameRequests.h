#pragma once

#include <QImage>

#include <atomic>

// What the visitor asks of the next camera frame: a new own object made of it, or a developer snapshot.
// Both are one-shot and a new object goes first. They are asked for on the main thread and taken on the
// capture queue; the rights are checked at the request and again when the frame has come.
class NextFrameRequests {
 public:
  // Each answers whether it was taken up.
  bool requestObject();
  // The next frame becomes a picture of an existing object; the right to extend it is asked at the frame.
  void requestPicture() { _createObjectOnNextFrame = true; }
  bool requestSnapshot();
  // On the capture queue: whether this frame was asked for; asking again is needed for the next one.
  bool takeObject() { return _createObjectOnNextFrame.exchange(false); }
  bool takeSnapshot() { return _doSaveNextFrame.exchange(false); }
  // Stopping the camera withdraws both.
  void clear();

  // On the main thread, when the frame for a new object has come.
  static bool mayCreateObject();
  // On the main thread: the frame as a JPEG named by a new id in the temp folder.
  static void saveSnapshot(const QImage& frame);

 private:
  std::atomic<bool> _createObjectOnNextFrame = false;
  std::atomic<bool> _doSaveNextFrame = false;
};
