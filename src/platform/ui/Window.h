#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QAbstractAnimation;
class QLabel;
class QVBoxLayout;
class ViewController;

// The application's main window, portrait: a navigation bar on top of the screens until a root screen
// brings bars of its own. The root screen appears and disappears with the window.
class Window : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize openingSize{430, 860};
  static constexpr QSize smallestSize{360, 640};

  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return _root; }
  void setRootViewController(std::shared_ptr<ViewController> root);

  QWidget* navigationBar() const { return _navigationBar; }
  QLabel* titleLabel() const { return _titleLabel; }

  // The field being typed in ends its editing as leaving it would, so that what it holds is handed on; a list
  // opened over the window closes first, giving the keyboard back to the field it came from.
  void endEditing();

  void setBackgroundColor(const QColor& color);
  // Takes the navigation bar's colours from the shared Appearance.
  void applyAppearance();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::vector<QPointer<QAbstractAnimation>> runningAnimations() const;

  QWidget* _navigationBar;
  QVBoxLayout* _layout = nullptr;
  std::shared_ptr<ViewController> _root;
  QLabel* _titleLabel;
};
