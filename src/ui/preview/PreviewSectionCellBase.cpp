/*
 * Connects a table cell to the section it shows. One relay is registered under three ids, and
 * objectChanged uses the id that comes back to pick the hook to run. Binding ends with setupCell,
 * so a subclass finds its section already set there.
 */
#include "ui/preview/PreviewSectionCellBase.h"

#include "settings/SettingsManager.h"

#include <QPointer>
#include <QUuid>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

// Observables hold their observers weakly through shared pointers; a widget is owned by its parent, so
// the cell registers this relay, which dies with it.
class PreviewSectionCellBase::Relay : public Observer {
 public:
  explicit Relay(PreviewSectionCellBase* cell) : _cell(cell) {}
  void objectChanged(const std::shared_ptr<Observable>& /*observable*/, const QString& observerId,
                     bool fromChild) override {
    if (_cell) _cell->objectChanged(observerId, fromChild);
  }

 private:
  QPointer<PreviewSectionCellBase> _cell;
};

// The ids are fresh for each cell, so cells that watch the same model or settings do not replace
// one another's registrations.
PreviewSectionCellBase::PreviewSectionCellBase(QWidget* parent)
    : DequableTableViewCell(parent),
      _modelObserveId(newId()),
      _sectionObserveId(newId()),
      _settingsObserveId(newId()),
      _observer(std::make_shared<Relay>(this)) {}

PreviewSectionCellBase::~PreviewSectionCellBase() = default;

void PreviewSectionCellBase::bind(const std::shared_ptr<PreviewDataModel::CellData>& cellData) {
  _cellData = cellData;
  if (cellData) {
    if (const auto model = cellData->common()) model->addObserver(_modelObserveId, _observer);
    cellData->addObserver(_sectionObserveId, _observer);
  }
  SettingsManager::shared()->addObserver(_settingsObserveId, _observer);
  setupCell();
}

void PreviewSectionCellBase::objectChanged(const QString& observerId, bool fromChild) {
  if (fromChild) return;
  if (observerId == _modelObserveId)
    modelChanged();
  else if (observerId == _sectionObserveId)
    sectionChanged();
  else if (observerId == _settingsObserveId)
    settingsChanged();
}

void PreviewSectionCellBase::prepareForReuse() {
  DequableTableViewCell::prepareForReuse();
  // Until the next bind, cellData returns null, and hooks have to allow for that.
  _cellData.reset();
}
