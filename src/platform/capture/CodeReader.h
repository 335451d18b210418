#pragma once

#include "platform/capture/MachineReadableCode.h"

#include <QImage>

#include <memory>
#include <vector>

// Reads the QR and EAN-13 codes of a frame. Not thread-safe: each thread that reads codes has a reader of
// its own (the frame sources keep theirs on their frame queue).
class CodeReader {
 public:
  CodeReader();
  ~CodeReader();
  CodeReader(const CodeReader&) = delete;
  CodeReader& operator=(const CodeReader&) = delete;

  // Codes whose text is not UTF-8 are read as Latin-1 rather than dropped.
  std::vector<MachineReadableCode> read(const QImage& frame);

 private:
  struct Scanner;
  std::unique_ptr<Scanner> _scanner;
};
