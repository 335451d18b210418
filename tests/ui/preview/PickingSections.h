#pragma once

#include "model/ObjectLocalData.h"
#include "ui/preview/PreviewDataModel.h"

#include <QStringList>

#include <memory>

// A preview model whose sections record the ids the user picks in them, for the fixtures of the section cells.
class PickingSections {
 protected:
  std::shared_ptr<PreviewDataModel::CellData> pickingSection(PreviewDataModel::SectionType type,
                                                             std::shared_ptr<ObjectLocalData> object,
                                                             const QStringList& ids) {
    auto data = PreviewDataModel::CellData::create(type, std::move(object), model, true, [this](const QString& id) {
      picked.append(id);
      return true;
    });
    data->setIds(ids);
    model->appendSection(data);
    return data;
  }

  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  QStringList picked;
};
