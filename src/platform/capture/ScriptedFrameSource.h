#pragma once

#include "platform/capture/FrameSource.h"

// A camera for tests: frames are pushed one by one, and the device answers what its settings say.
class ScriptedFrameSource : public FrameSource {
 public:
  struct Settings {
    std::optional<double> lensPosition;
    double videoMaxZoomFactor = 1.0;
    double videoZoomFactorUpscaleThreshold = 1.0;
    double fieldOfView = defaultFieldOfView;
    QList<quint32> availableVideoPixelFormats{pixelFormat32BGRA, pixelFormat24BGR, pixelFormat32RGBA};
    bool canAddVideoOutput = true;
    std::optional<QString> lockError;
  };

  static std::shared_ptr<ScriptedFrameSource> create();
  static std::shared_ptr<ScriptedFrameSource> create(Settings settings);

  // Hands the frame to the video output (only while running) and returns when its queue has dealt with it.
  void push(const QImage& frame);

  std::optional<double> lensPosition() const override { return settings.lensPosition; }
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
      : FrameSource(settings_.fieldOfView), settings(std::move(settings_)) {}
};
