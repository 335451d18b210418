/*
 * Draws the cluster bubbles as pies and keeps the finished images until the scale changes. image()
 * takes the colours from the current selection, looks the bubble up by count and colours and draws
 * it only when it is missing. Each instance observes the selection manager under an id of its own,
 * and objectChanged passes a change on to the handler. The stored images can stay after such a
 * change, because the colours are part of their key.
 */
#include "ui/map/ObjectsClusterAnnotationView.h"

#include "ui/map/MapMarkerStyle.h"
#include "ui/settings/SelectionManager.h"

#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>

// The instance must belong to a shared_ptr before setSelectionManager calls shared_from_this; the
// private constructor leaves this as the way to get one.
std::shared_ptr<ObjectsClusterAnnotationView> ObjectsClusterAnnotationView::create() {
  return std::shared_ptr<ObjectsClusterAnnotationView>(new ObjectsClusterAnnotationView());
}

ObjectsClusterAnnotationView::ObjectsClusterAnnotationView()
    : _observerId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

ObjectsClusterAnnotationView::~ObjectsClusterAnnotationView() {
  if (_selectionManager) _selectionManager->removeObserver(_observerId);
}

// Grows with the fourth root of the count up to twice the base: 1 member gives 20, 16 give 40, and
// more stay at 40.
double ObjectsClusterAnnotationView::radius(int memberCount) {
  return std::min(annotationRadius * std::pow(double(memberCount), 0.25), 2 * annotationRadius);
}

std::vector<QColor> ObjectsClusterAnnotationView::colors(const QStringList& memberObjectIds,
                                                         const SelectionManager* selectionManager) {
  const QColor blue = MapMarkerStyle::unselectedClusterColor();
  const QColor red = MapMarkerStyle::selectedColor();
  if (!selectionManager || !selectionManager->multiSelectionMode()) return {blue};
  const auto selected = std::count_if(memberObjectIds.begin(), memberObjectIds.end(),
                                      [&](const QString& id) { return selectionManager->isSelected(id); });
  // An empty id list has to end here: the next test would find 0 equal to its size and paint the
  // bubble red.
  if (selected == 0) return {blue};
  if (selected == memberObjectIds.size()) return {red};
  return {blue, red};
}

QImage ObjectsClusterAnnotationView::makePieImage(double radius, const std::vector<QColor>& colors, int memberCount,
                                                  double scale) {
  QImage image = MapMarkerStyle::transparentImage(2 * radius, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree: straight down is -90
  // degrees, and a clockwise sweep is a negative span.
  const int span = -int(std::lround(360.0 * 16 / double(colors.size())));
  const QRectF box(0, 0, 2 * radius, 2 * radius);
  for (size_t k = 0; k < colors.size(); ++k) {
    painter.setBrush(colors[k]);
    // With two colours the span is -2880: the first sector starts at -1440 and fills the left
    // half, the second starts at -4320, straight up, and fills the right.
    painter.drawPie(box, -90 * 16 + int(k) * span, span);
  }
  MapMarkerStyle::drawCount(painter, memberCount, radius);
  return image;
}

void ObjectsClusterAnnotationView::setSelectionManager(const std::shared_ptr<SelectionManager>& selectionManager) {
  if (_selectionManager) _selectionManager->removeObserver(_observerId);
  _selectionManager = selectionManager;
  if (_selectionManager) _selectionManager->addObserver(_observerId, shared_from_this());
}

QImage ObjectsClusterAnnotationView::image(const QStringList& memberObjectIds, int memberCount, double scale) {
  if (scale != _scale) {
    _images.clear();
    _scale = scale;
  }
  const auto chosen = colors(memberObjectIds, _selectionManager.get());
  // Clusters with different members but the same count and colours share one image.
  QString key = QString::number(memberCount);
  for (const QColor& color : chosen) key += QLatin1Char(' ') + color.name(QColor::HexArgb);
  auto found = _images.constFind(key);
  if (found == _images.constEnd())
    found = _images.insert(key, makePieImage(radius(memberCount), chosen, memberCount, scale));
  return *found;
}

void ObjectsClusterAnnotationView::objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) {
  if (_changeHandler) _changeHandler();
}
