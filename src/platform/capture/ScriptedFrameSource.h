#pragma once

#include "platform/capture/FrameSource.h"

// A camera for tests: frames are pushed one by one, and the device answers what its settings say. Like a
// desktop's camera it films upright unless its settings turn it.
class ScriptedFrameSource : public FrameSource {
 public:
  struct Settings {
    std::optional<double> lensPosition;
    double videoMaxZoomFactor = 1.0;
    double videoZoomFactorUpscaleThreshold = 1.0;
    double fieldOfView = defaultFieldOfView;
    int rotation = uprightRotation;
    QList<quint32> availableVideoPixelFormats{pixelFormat32BGRA, pixelFormat24BGR, pixelFormat32RGBA};
    bool canAddVideoOutput = true;
    std::optional<QString> lockError;
  };

  static std::shared_ptr<ScriptedFrameSource> create();
  static std::shared_ptr<ScriptedFrameSource> create(Settings settings);

  // Hands the frame to the video output (only while running) and returns when its queue has dealt with it.
  void push(const QImage& frame);
  // As a camera that another program takes over.
  void fail() { setFailed(); }

  std::optional<double> lensPosition() const override { return settings.lensPosition; }
  int rotation() const override { return settings.rotation; }
  double videoMaxZoomFactor() const override { return settings.videoMaxZoomFactor; }
  double videoZoomFactorUpscaleThreshold() const override { return settings.videoZoomFactorUpscaleThreshold; }
  std::optional<QString> lockForConfiguration() override { return settings.lockError; }
  bool canAddVideoOutput() const override { return settings.canAddVideoOutput; }
  QList<quint32> availableVideoPixelFormats() const override { return settings.availableVideoPixelFormats; }

  // Changed only between pushes.
  Settings settings;

 protected:
  void startProducing() override {}
  void stopProducing() override {}

 private:
  explicit ScriptedFrameSource(Settings settings_)
      : FrameSource(settings_.fieldOfView, settings_.rotation), settings(std::move(settings_)) {}
};
