#pragma once

#include "model/FilterData.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// A named filter the user prepares ahead of a visit. It never has a master, so every criterion is its own.
// Its JSON form is one flat object: "description" beside the filter's keys.
class PlannedPlaceData : public FilterData {
 public:
  // Hides FilterData's creators on purpose: a planned place is never made with a master or other modes.
  static std::shared_ptr<PlannedPlaceData> create() {
    return std::shared_ptr<PlannedPlaceData>(new PlannedPlaceData());
  }

  const QString& description() const { return _description; }
  void setDescription(QString description) { _description = std::move(description); }

  bool supportsFilterType(FilterType kind) const override;

  // Throws DecodingError, leaving the place as it was, when "description" is not text or the filter part fails.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  PlannedPlaceData() : FilterData(GroupDefaultMode::anyPublic, LanguageDefaultMode::known) {}

 private:
  QString _description;
};
