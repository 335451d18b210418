#pragma once

// The one listener for the overall download progress, from 0 to 1; isDownloading while it is below 0.99.
class DownloadsProgressDelegate {
 public:
  virtual ~DownloadsProgressDelegate() = default;
  virtual void downloadProgressChanged(bool isDownloading, double progress) = 0;
};
