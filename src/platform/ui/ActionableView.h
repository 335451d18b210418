#pragma once

#include "platform/ui/RoundedPanel.h"
#include "platform/ui/TextStyle.h"

#include <QIcon>

#include <functional>

class LabelButton;
class QAbstractButton;

// A tappable cell of a custom alert: a titled button, a caller's view made tappable as a whole, or an
// image. A tap runs the handler and then, when the cell is so made, dismisses the alert on screen. A cell
// in an inactive style shows its title and ignores taps.
class ActionableView : public RoundedPanel {
  Q_OBJECT

 public:
  using Handler = std::function<void()>;

  ActionableView(const QString& title, const TextStyle& style, bool dismissesAlert, Handler handler);
  ActionableView(QWidget* view, bool dismissesAlert, Handler handler);
  ActionableView(const QIcon& image, bool dismissesAlert, Handler handler);

  QAbstractButton* actionButton() const { return _button; }
  // The button of a titled cell; none for the other forms.
  LabelButton* titleButton() const { return _titleButton; }
  bool dismissesAlert() const { return _dismissesAlert; }
  // What a tap on the button does.
  void handleTap();

  bool isActive() const { return _isActive; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ActionableView(bool dismissesAlert, Handler handler);
  void bindButton();

  QAbstractButton* _button = nullptr;
  LabelButton* _titleButton = nullptr;
  bool _dismissesAlert;
  bool _isActive = true;
  Handler _handler;
};
