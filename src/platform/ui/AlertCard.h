#pragma once

#include <QDialog>
#include <QPointer>

class DimmedBackgroundView;

// The card a platform alert is drawn on: a child of its window over a shade, not a desktop dialog window of
// its own, so that it is part of the screen as a phone's alert is. A rounded card in the middle for an alert,
// a sheet along the bottom edge for an action sheet. It keeps its place when the window changes its size,
// and its buttons are full-width rows a finger can hit. It stays a dialog for its ways of ending (done,
// Escape, finished).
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
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void place();

  Placement _placement;
  QPointer<DimmedBackgroundView> _shade;
};
