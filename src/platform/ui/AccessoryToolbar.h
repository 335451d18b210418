#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QToolButton;

// The bar the phone shows above its keyboard while a text field is edited: Cancel on the left, Done on
// the right. Here it lies along the bottom of the field's window while the field has the focus; the
// default buttons end the editing (the field gives the focus up), which on the phone closes the keyboard.
class AccessoryToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 50;

  // Installs the bar for the field, replacing one it had. A given action takes the place of the default
  // button of its side; the field does not own it.
  static AccessoryToolbar* setAccessoryToolbar(QWidget* field, QAction* done = nullptr, QAction* cancel = nullptr);
  // The bar installed for the field, or none.
  static AccessoryToolbar* of(const QWidget* field);
  // The switches an interface file sets: true installs the bar with both default buttons; false does
  // nothing, not even remove a bar.
  static void setDoneAccessory(QWidget* field, bool on);
  static void setCancelAccesory(QWidget* field, bool on);

  QToolButton* cancelButton() const { return _cancel; }
  QToolButton* doneButton() const { return _done; }
  QWidget* field() const { return _field; }

  // The action of the default buttons.
  void defaultButton();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AccessoryToolbar(QWidget* field, QAction* done, QAction* cancel);
  QToolButton* makeButton(QAction* given, const QString& defaultTitle, const QColor& defaultTint);
  void showUnderWindow();

  QPointer<QWidget> _field;
  QToolButton* _cancel;
  QToolButton* _done;
};
