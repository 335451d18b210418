#pragma once

#include <QDialog>
#include <QPointer>

class DimmedBackgroundView;
class QAbstractButton;

// The card a platform alert is drawn on: a child of its window over a shade, not a desktop dialog window of
// its own, so that it is part of the screen as a phone's alert is. A rounded card in the middle for an alert,
// a sheet along the bottom edge for an action sheet. It keeps its place when the window changes its size,
// and its buttons are full-width rows a finger can hit. It stays a dialog for its ways of ending (done,
// Escape, finished) and for its keys: Enter gives the focused or the default button, Escape the cancel button where
// the card has one (a card without one simply closes). It takes the keyboard when it comes (its field, else its
// default button) and gives the focus back where it was when it goes.
class AlertCard : public QDialog {
  Q_OBJECT

 public:
  enum class Placement { centred, bottom };

  static constexpr int cardSideMargin = 32;
  static constexpr int sheetSideMargin = 8;

  AlertCard(QWidget* window, Placement placement);
  ~AlertCard() override;

  Placement placement() const { return _placement; }
  void setCancelButton(QAbstractButton* button) { _cancelButton = button; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void place();
  void takeFocus();

  Placement _placement;
  QPointer<DimmedBackgroundView> _shade;
  QPointer<QAbstractButton> _cancelButton;
  QPointer<QWidget> _focusBefore;
};
