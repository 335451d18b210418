#pragma once

#include "platform/ui/TableViewCell.h"

#include <QIcon>
#include <QString>

class QLabel;
class QTextEdit;

// A row of the object detail table: a picture and a line of text, or a read-only text document.
class ObjectShowCell : public TableViewCell {
  Q_OBJECT

 public:
  static QString identifier() { return QStringLiteral("ObjectShowCell"); }

  explicit ObjectShowCell(QWidget* parent = nullptr);

  void setText(const QString& text);
  void setImage(const QIcon& image);
  void setDocument(const QString& text);

  QLabel* textLabel() const { return _textLabel; }
  QLabel* imageLabel() const { return _imageLabel; }
  QTextEdit* textView() const { return _textView; }

  void prepareForReuse() override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 private:
  QLabel* _imageLabel;
  QLabel* _textLabel;
  QTextEdit* _textView;
};
