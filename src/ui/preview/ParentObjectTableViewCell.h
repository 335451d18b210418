#pragma once

#include "ui/components/BaseGenericTableViewCell.h"
#include "ui/preview/ParentItemViewModel.h"
#include "ui/preview/ParentObjectTableViewCellDelegate.h"

class QLabel;

// A parent of the presented object: an arrow up and the parent's title on a dark band, indented further for
// each row down the list.
class ParentObjectTableViewCell : public BaseGenericTableViewCell<ParentItemViewModel, ParentObjectTableViewCellDelegate> {
  Q_OBJECT

 public:
  static constexpr int baseIndent = 20;

  explicit ParentObjectTableViewCell(QWidget* parent = nullptr);

  void configure(const ParentItemViewModel& viewModel) override;
  void prepareForReuse() override;

  // Row 0 by 20 points, every later row by 40 points per row counted from one.
  static int indentForRow(int row) { return baseIndent * (row == 0 ? 1 : 2 * (row + 1)); }

  QLabel* titleLabel() const { return _titleLabel; }
  int indent() const { return _indent; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setIndent(int indent);

  QLabel* _titleLabel;
  QLabel* _iconView;
  int _indent = baseIndent;
};
