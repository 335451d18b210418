#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "ui/components/SmartCell.h"
#include "ui/objects/ObjectChildrenCell.h"
#include "ui/preview/ObjectAvatarsCell.h"
#include "ui/preview/ObjectExternalLinkCell.h"
#include "ui/preview/ObjectTextCell.h"
#include "ui/preview/ParentObjectCell.h"
#include "ui/preview/PreviewDataModel.h"
#include "ui/preview/RelatedObjectCell.h"

#include <QVBoxLayout>

// The preview's table as its data source will drive it: one row per section, each bound to its section,
// so that the cells can be seen and driven together.
class PreviewTable : public TableViewDataSource {
 public:
  explicit PreviewTable(std::shared_ptr<PreviewDataModel> model) : _model(std::move(model)) {
    SmartCell::registerCell<ObjectAvatarsCell>(table);
    SmartCell::registerCell<ObjectTextCell>(table);
    SmartCell::registerCell<ObjectChildrenCell>(table);
    SmartCell::registerCell<ObjectExternalLinkCell>(table);
    SmartCell::registerCell<ParentObjectCell>(table);
    SmartCell::registerCell<RelatedObjectCell>(table);
    table.setDataSource(this);
    window.setLayout(new QVBoxLayout);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.layout()->addWidget(&table);
    window.resize(360, 640);
    window.show();
  }

  int numberOfSections(TableView&) const override { return static_cast<int>(_model->sections().size()); }
  int numberOfRows(TableView&, int) const override { return 1; }
  TableViewCell* cellForRow(TableView& view, const IndexPath& indexPath) override {
    const auto& section = _model->sections().at(static_cast<size_t>(indexPath.section));
    auto* cell = static_cast<PreviewSectionCellBase*>(view.dequeueReusableCell(identifier(section->type()), indexPath));
    cell->bind(section);
    return cell;
  }

  static QString identifier(PreviewDataModel::SectionType type) {
    switch (type) {
      case PreviewDataModel::SectionType::avatar: return SmartCell::identifier<ObjectAvatarsCell>();
      case PreviewDataModel::SectionType::text: return SmartCell::identifier<ObjectTextCell>();
      case PreviewDataModel::SectionType::childrenObject: return SmartCell::identifier<ObjectChildrenCell>();
      case PreviewDataModel::SectionType::externalLink: return SmartCell::identifier<ObjectExternalLinkCell>();
      case PreviewDataModel::SectionType::parentObject: return SmartCell::identifier<ParentObjectCell>();
      case PreviewDataModel::SectionType::relatedObject: return SmartCell::identifier<RelatedObjectCell>();
      default: return {};
    }
  }

  QWidget window;
  TableView table;

 private:
  std::shared_ptr<PreviewDataModel> _model;
};
