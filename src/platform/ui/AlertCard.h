#pragma once

#include <QDialog>
#include <QPointer>

class DimmedBackgroundView;

// The card a platform alert is drawn on, inside its window over a shade rather than as a desktop dialog of
// its own: a rounded card in the middle for an alert, a sheet along the bottom edge for an action sheet. It
// keeps its place when the window changes its size, and its buttons are full-width rows a finger can hit.
class AlertCard : public QDialog {
  Q_OBJECT

 public:
  enum class Placement { centred, bottom };

  static constexpr int cardSideMargin = 32;
  static constexpr int sheetSideMargin = 8;

  AlertCard(QWidget* window, Placement placement);
  ~AlertCard() override;

  Placement placement() const { return _placement; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void place();

  Placement _placement;
  QPointer<DimmedBackgroundView> _shade;
};
