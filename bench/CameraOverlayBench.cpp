// What the main thread spends on one camera frame with ten objects in view: the three overlay paths are
// rebuilt from the visible objects and the live picture is painted aspect-filled under them, at the two
// window sizes the guide is tried at. The aim's rings are redrawn with them.
#include "OffscreenBenchmarks.h"
#include "platform/ui/VideoPreviewView.h"
#include "sensing/VisibleObjectData.h"
#include "ui/camera/CameraOverlayPaths.h"
#include "ui/camera/CameraPreviewLayers.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

PhysicalObjectsManager::VisibleObjects tenVisibleObjects(QSizeF frame) {
  PhysicalObjectsManager::VisibleObjects objects;
  for (int n = 0; n < 10; ++n) {
    const QPointF position(frame.width() * (n % 5 + 1) / 6, frame.height() * (n / 5 + 1) / 3);
    objects.emplace(QStringLiteral("OBJ-%1").arg(n),
                    VisibleObjectData::create({}, position, 80 + 10 * n, 0,
                                              VisibleObjectData::ObjectType::physicalObject, QStringLiteral("ACT")));
  }
  return objects;
}

void BM_CameraFrameWithTenOverlays(benchmark::State& state) {
  const QSize viewSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QImage frame(1080, 1920, QImage::Format_RGB32);
  frame.fill(Qt::darkGray);
  const auto objects = tenVisibleObjects(frame.size());
  VideoPreviewView view;
  view.resize(viewSize);
  view.setShapeLayers(CameraPreviewLayers::make());
  QImage target(viewSize, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.setFrame(frame);
    const auto paths = CameraOverlayPaths::make(objects, frame.size(), view.previewGeometry(), viewSize.width(),
                                                QStringLiteral("OBJ-3"), QStringLiteral("OBJ-7"));
    view.setShapeLayerPath(CameraPreviewLayers::objects, paths.objects);
    view.setShapeLayerPath(CameraPreviewLayers::recognized, paths.selected);
    view.setShapeLayerPath(CameraPreviewLayers::pointedObject, paths.played);
    // The aim breathes, so its rings are new on every frame as well.
    CameraPreviewLayers::drawAim(view, 1, 0.3);
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_CameraFrameWithTenOverlays)->Args({360, 640})->Args({430, 860})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
