#pragma once

#include "core/DecodingError.h"
#include "core/DecodingReport.h"

// How an item is being coded: the text of a change message for the server, or a file. Items leave
// their file-only keys out of messages and read or write their message-only keys only there.
struct CodingContext {
  bool isServerMessage = false;
  // Where lenient readers note what they drop or replace; none where no original is kept.
  DecodingReport* report = nullptr;

  static CodingContext file(DecodingReport* report = nullptr) { return {false, report}; }
  static CodingContext serverMessage() { return {true}; }

  void noteLeftOut(const QStringList& codingPath, const QString& reason) const {
    if (report) report->noteLeftOut(codingPath, reason);
  }
  void noteLeftOut(const DecodingError& error) const { noteLeftOut(error.codingPath(), error.description()); }
};
