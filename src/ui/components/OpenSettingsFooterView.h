#pragma once

#include "platform/ui/ReusableView.h"

class QLabel;
class QToolButton;

// The footer of the language section of the filter screens: a tip about the languages offered, and a
// button to the application's page of the system settings where the system has one.
class OpenSettingsFooterView : public ReusableView {
  Q_OBJECT

 public:
  static constexpr int footerHeight = 50;
  static QString identifier() { return QStringLiteral("LanguageFilterFooterView"); }

  explicit OpenSettingsFooterView(QWidget* parent = nullptr);

  QLabel* label() const { return _label; }
  QToolButton* button() const { return _button; }
  void infoButtonIsPressed();

 private:
  QToolButton* _button;
  QLabel* _label;
};
