#pragma once

#include "ui/components/BaseGenericTableViewCell.h"
#include "ui/components/RelatedObjectViewModel.h"

class QLabel;
class RelatedObjectTableViewCellDelegate;

// A related object in the preview: title, two context lines, a lock symbol, and an arrow that fades for
// a locked object.
class RelatedObjectTableViewCell
    : public BaseGenericTableViewCell<RelatedObjectViewModel, RelatedObjectTableViewCellDelegate> {
  Q_OBJECT

 public:
  explicit RelatedObjectTableViewCell(QWidget* parent = nullptr);

  void configure(const RelatedObjectViewModel& viewModel) override;
  void prepareForReuse() override;

  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* minor1Label() const { return _minor1Label; }
  QLabel* minor2Label() const { return _minor2Label; }
  QLabel* lockImageView() const { return _lockImageView; }
  double arrowAlpha() const { return _arrowAlpha; }

 private:
  void setArrowAlpha(double alpha);

  QLabel* _arrowImageView;
  QLabel* _titleLabel;
  QLabel* _minor1Label;
  QLabel* _minor2Label;
  QLabel* _lockImageView;
  double _arrowAlpha = 1.0;
};
