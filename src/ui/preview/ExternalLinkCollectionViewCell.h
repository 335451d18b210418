#pragma once

#include "ui/components/BaseGenericCollectionViewCell.h"
#include "ui/preview/ExternalLinkCollectionViewCellDelegate.h"
#include "ui/preview/ObjectExternalLinkViewModel.h"

class QLabel;

// A web link as a tile: white text on a black rounded rectangle, wrapped within 360 points.
class ExternalLinkCollectionViewCell
    : public BaseGenericCollectionViewCell<ObjectExternalLinkViewModel, ExternalLinkCollectionViewCellDelegate> {
  Q_OBJECT

 public:
  static constexpr int tileWidth = 360;
  static constexpr int inset = 15;
  static constexpr int cornerRadius = 15;

  explicit ExternalLinkCollectionViewCell(QWidget* parent = nullptr);

  void configure(const ObjectExternalLinkViewModel& viewModel) override;
  void prepareForReuse() override;

  // The tile for the text when at most that wide.
  static QSize sizeFor(const QString& text, int maximumWidth);
  QLabel* titleLabel() const { return _titleLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setupLayout();
  static QFont titleFont();

  QLabel* _titleLabel;
};
