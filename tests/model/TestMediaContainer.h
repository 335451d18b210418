#pragma once

#include "model/MediaContainerData.h"

// Stands in for the local and server containers: reads plain entries and can hold removal markers.
class TestMediaContainer : public MediaContainerData {
 public:
  static std::shared_ptr<TestMediaContainer> create() {
    return std::shared_ptr<TestMediaContainer>(new TestMediaContainer());
  }

  void decode(const QJsonObject& json, const CodingContext& context) override {
    decodeEntries(json, context, [] { return MediaEntryData::create(); });
  }
  void addMarker(const QString& mediaId) { mutableMediaEntryTable()[mediaId] = nullptr; }

 private:
  TestMediaContainer() = default;
};
