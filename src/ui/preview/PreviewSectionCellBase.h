#pragma once

#include "core/Observable.h"
#include "ui/components/DequableTableViewCell.h"
#include "ui/preview/PreviewDataModel.h"

#include <QString>

#include <memory>

// A row of the home preview showing one section. It watches the shared model, its own section and the
// settings, each under an id of its own, and turns their changes into hooks. The section is held weakly: it
// dies with the next build of the preview, and a hook that runs after that finds no section.
class PreviewSectionCellBase : public DequableTableViewCell {
  Q_OBJECT

 public:
  explicit PreviewSectionCellBase(QWidget* parent = nullptr);
  ~PreviewSectionCellBase() override;

  std::shared_ptr<PreviewDataModel::CellData> cellData() const { return _cellData.lock(); }
  void setCellData(const std::weak_ptr<PreviewDataModel::CellData>& cellData) { _cellData = cellData; }
  const QString& modelObserveId() const { return _modelObserveId; }
  const QString& sectionObserveId() const { return _sectionObserveId; }
  const QString& settingsObserveId() const { return _settingsObserveId; }
  // What the cell registers at the model, its section and the settings; it lives as long as the cell.
  std::shared_ptr<Observer> observer() const { return _observer; }

  // Binds the section: the cell keeps it, watches the section's model, the section and the settings
  // (replacing its earlier registrations there), then sets itself up for it.
  void bind(const std::shared_ptr<PreviewDataModel::CellData>& cellData);
  // Dispatches by the id it was registered under; a change reported by a child is not the cell's business.
  virtual void objectChanged(const QString& observerId, bool fromChild);

  void prepareForReuse() override;

 protected:
  virtual void setupCell() {}
  virtual void modelChanged() {}
  virtual void sectionChanged() {}
  virtual void settingsChanged() {}

 private:
  class Relay;

  std::weak_ptr<PreviewDataModel::CellData> _cellData;
  const QString _modelObserveId;
  const QString _sectionObserveId;
  const QString _settingsObserveId;
  std::shared_ptr<Observer> _observer;
};
