#pragma once

#include <QString>

#include <vector>

class QTextDocument;

// Text in runs of two looks: the large bold title look and the smaller grey body look of the preview's
// texts. Runs hold plain text only, so nothing that comes from the server is ever read as markup.
class AttributedText {
 public:
  enum class Attributes { description, text };
  struct Run {
    QString text;
    Attributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  void append(const QString& text, Attributes attributes);
  void append(const AttributedText& other);
  bool isEmpty() const { return _runs.empty(); }
  const std::vector<Run>& runs() const { return _runs; }
  QString plainText() const;
  // Replaces the document's content with the runs: bold 24 in the label colour, and 18 in the named colour
  // "decentTextColor".
  void fill(QTextDocument& document) const;

  friend bool operator==(const AttributedText&, const AttributedText&) = default;

 private:
  std::vector<Run> _runs;
};
