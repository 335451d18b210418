#pragma once

#include "platform/ui/AlertStyle.h"
#include "platform/ui/TextStyle.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AlertActionRowView;
class AlertBaseRowView;
class QLabel;
class QVBoxLayout;
class RoundedPanel;

// An alert of our own making: a card with a header (title and subtitle) and rows below it, and an action
// area with pill-shaped ends under the card. The presentation manager shows it as a centred card or as a
// sheet from the bottom edge. Texts are shown as plain text.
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

  // What runs once the alert has gone from the screen; the alert queue hears of it this way.
  void setDisappearanceHandler(std::function<void()> handler) { _disappearanceHandler = std::move(handler); }
  std::function<void()> takeDisappearanceHandler() { return std::exchange(_disappearanceHandler, {}); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 private:
  AlertStyle _alertStyle;
  RoundedPanel* _contentView;
  RoundedPanel* _actionView;
  QVBoxLayout* _contentStackView;
  QVBoxLayout* _actionStackView;
  QLabel* _titleLabel;
  QLabel* _subtitleLabel;
  AlertBaseRowView* _headerRow = nullptr;
  std::function<void()> _disappearanceHandler;
};
