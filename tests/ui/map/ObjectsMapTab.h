#pragma once

#include "model/ObjectLocalData.h"
#include "platform/ui/ViewController.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/map/ObjectsMapViewDelegate.h"

#include <QStringList>

#include <memory>
#include <vector>

// The own objects' map tab as its tests show it: alone in a window, with a screen that notes what it is asked to open.
namespace ObjectsMapTab {

class RecordingScreen : public ObjectsMapViewDelegate {
 public:
  void openObjects(const std::vector<std::shared_ptr<Observable>>& elements) override {
    for (const auto& element : elements)
      if (const auto object = std::dynamic_pointer_cast<ObjectLocalData>(element)) opened << object->objectId();
  }
  QStringList opened;
};

// Stands for the own-objects screen, which shows the tab.
class TabHost : public ViewController {
 public:
  explicit TabHost(ObjectsMapView* tab) : _tab(tab) {}

 protected:
  QWidget* loadView() override { return _tab; }

 private:
  ObjectsMapView* _tab;
};

}  // namespace ObjectsMapTab
