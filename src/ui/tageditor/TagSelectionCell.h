#pragma once

#include "ui/components/BaseTableViewCell.h"

class QLabel;

// A switch, flag or target-type row of the tag table: a text with a round mark in front that shows whether
// the row is on. A tap switches it; the table decides what that writes.
class TagSelectionCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  static constexpr int markSize = 22;

  explicit TagSelectionCell(QWidget* parent = nullptr);

  void setup(const QString& text, bool isOn);
  bool isOn() const { return _isOn; }
  QLabel* textLabel() const { return _textLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* _textLabel;
  bool _isOn = false;
};
