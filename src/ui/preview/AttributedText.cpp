/*
 * Collects text in runs of one look each and writes them into a Qt document. Appending extends the
 * last run if the look is the same, so neighbouring runs always differ; "A" and then "B" in one
 * look are stored as "AB". Two texts built in different steps therefore compare as equal when
 * their content and looks agree.
 */
#include "ui/preview/AttributedText.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextCharFormat format(AttributedText::Attributes attributes) {
  QTextCharFormat charFormat;
  if (attributes == AttributedText::Attributes::description) {
    charFormat.setFont(TypeScale::font(24, true));
    charFormat.setForeground(QGuiApplication::palette().color(QPalette::WindowText));
  } else {
    charFormat.setFont(TypeScale::font(18));
    charFormat.setForeground(GlobalColor::decentTextColor());
  }
  return charFormat;
}

}  // namespace

void AttributedText::append(const QString& text, Attributes attributes) {
  // An empty run would make isEmpty() answer false for a text that shows nothing.
  if (text.isEmpty()) return;
  if (!_runs.empty() && _runs.back().attributes == attributes)
    _runs.back().text += text;
  else
    _runs.push_back({text, attributes});
}

void AttributedText::append(const AttributedText& other) {
  for (const Run& run : other._runs) append(run.text, run.attributes);
}

QString AttributedText::plainText() const {
  QString text;
  for (const Run& run : _runs) text += run.text;
  return text;
}

void AttributedText::fill(QTextDocument& document) const {
  document.clear();
  QTextCursor cursor(&document);
  for (const Run& run : _runs) cursor.insertText(run.text, format(run.attributes));
}
