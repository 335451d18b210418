#pragma once

#include "model/MediaEntryData.h"

#include <utility>

// An entry whose rating against any filter is fixed, so that a test chooses scores and criteria counts.
class RatedMediaEntry : public MediaEntryData {
 public:
  static std::shared_ptr<RatedMediaEntry> create(QString mediaId, FilterConformity rating,
                                                 const Tags& tags = {}) {
    auto entry = std::shared_ptr<RatedMediaEntry>(new RatedMediaEntry(std::move(mediaId), rating));
    for (const auto& [key, value] : tags) entry->setTagValue(key, value);
    return entry;
  }

  FilterConformity filterScore(const FilterData& /*filter*/, bool /*withSubitems*/) const override { return _rating; }

 private:
  RatedMediaEntry(QString mediaId, FilterConformity rating)
      : MediaEntryData(std::move(mediaId), std::nullopt, std::nullopt), _rating(rating) {}

  FilterConformity _rating;
};
