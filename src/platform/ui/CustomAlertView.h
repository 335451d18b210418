#pragma once

#include "platform/ui/AlertStyle.h"
#include "platform/ui/TextStyle.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ActionableView;
class AlertActionRowView;
class AlertBaseRowView;
class QLabel;
class QVBoxLayout;
class RoundedPanel;

// An alert of our own making: a card with a header (title and subtitle) and rows below it, and an action
// area with pill-shaped ends under the card. The presentation manager shows it as a centred card or as a
// sheet from the bottom edge. Texts are shown as plain text.
//
// The keyboard answers it as a desktop's dialog is answered: Tab and Shift+Tab go round the answers that can be taken,
// Enter or Return gives the focused answer (else the preferred one), Escape the cancel where the alert has one.
class CustomAlertView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int headerInset = 20;
  static constexpr int cardCornerRadius = 20;

  CustomAlertView(AlertStyle alertStyle, const std::optional<QString>& title, const std::optional<QString>& subtitle,
                  const std::optional<std::pair<TextStyle, TextStyle>>& textStyles = std::nullopt);

  AlertStyle alertStyle() const { return _alertStyle; }
  RoundedPanel* contentView() const { return _contentView; }
  RoundedPanel* actionView() const { return _actionView; }
  QVBoxLayout* contentStackView() const { return _contentStackView; }
  QVBoxLayout* actionStackView() const { return _actionStackView; }
  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* subtitleLabel() const { return _subtitleLabel; }
  AlertBaseRowView* headerRow() const { return _headerRow; }

  void addContentRows(const std::vector<AlertBaseRowView*>& rows);
  void addActionRows(const std::vector<AlertActionRowView*>& rows);
  void addContentRow(QWidget* view);
  void addActionRow(QWidget* view);

  // The answer that has the focus when the alert comes and that Enter gives while no answer has it; without one, or
  // while it cannot be taken, the first answer that can.
  void setPreferredAction(ActionableView* cell) { _preferredAction = cell; }
  ActionableView* preferredAction() const;
  // What Escape gives; without it Escape leaves the alert on screen.
  void setCancelAction(ActionableView* cell) { _cancelAction = cell; }
  void focusPreferredAction();

  // What runs once the alert has gone from the screen; the alert queue hears of it this way.
  void setDisappearanceHandler(std::function<void()> handler) { _disappearanceHandler = std::move(handler); }
  std::function<void()> takeDisappearanceHandler() { return std::exchange(_disappearanceHandler, {}); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // In the order they are shown: the card's rows, then the action area.
  std::vector<ActionableView*> answers() const;

  AlertStyle _alertStyle;
  RoundedPanel* _contentView;
  RoundedPanel* _actionView;
  QVBoxLayout* _contentStackView;
  QVBoxLayout* _actionStackView;
  QLabel* _titleLabel;
  QLabel* _subtitleLabel;
  AlertBaseRowView* _headerRow = nullptr;
  ActionableView* _preferredAction = nullptr;
  ActionableView* _cancelAction = nullptr;
  std::function<void()> _disappearanceHandler;
};
