#pragma once

#include "core/AlertQueue.h"

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlertCard;
class QBoxLayout;
class QLabel;
class QLineEdit;
class ViewController;

// The platform alert every queued alert is made of: title, message, text fields and actions. Its state lives
// here so that it can be read and driven without a screen; present() builds a card from it inside the first
// window, over a shade that keeps input from what lies beneath. When the dialog goes away, however it was closed, the queue hears of it and moves on.
class SequencedAlert : public AlertQueue::Alert, public std::enable_shared_from_this<SequencedAlert> {
 public:
  enum class Style { alert, actionSheet };

  class Action {
   public:
    enum class Style { defaultStyle, cancel, destructive };
    using Handler = std::function<void()>;

    static std::shared_ptr<Action> create(QString title, Style style, Handler handler);

    const QString& title() const { return _title; }
    Style style() const { return _style; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);
    // Runs the handler as a tap does; a disabled action does nothing.
    void perform() const;

    // How the row looks in an action sheet: an icon before the title, and its alignment. The colour asked for
    // is kept, but on screen every title reads in the accent (red when it destroys).
    const QIcon& image() const { return _image; }
    void setImage(QIcon image) { _image = std::move(image); }
    const std::optional<QColor>& titleTextColor() const { return _titleTextColor; }
    void setTitleTextColor(QColor color) { _titleTextColor = color; }
    const std::optional<Qt::Alignment>& titleTextAlignment() const { return _titleTextAlignment; }
    void setTitleTextAlignment(Qt::Alignment alignment) { _titleTextAlignment = alignment; }

   private:
    friend class SequencedAlert;
    Action(QString title, Style style, Handler handler);

    QString _title;
    Style _style;
    Handler _handler;
    bool _enabled = true;
    QIcon _image;
    std::optional<QColor> _titleTextColor;
    std::optional<Qt::Alignment> _titleTextAlignment;
    std::function<void(bool)> _onEnabledChanged;
  };

  class TextField {
   public:
    using EditingChanged = std::function<void(const TextField& sender)>;

    QString placeholder;
    bool showsClearButton = false;
    // The typed text is hidden, as for a password.
    bool isSecureTextEntry = false;
    // Called for every change the user makes to the text.
    EditingChanged editingChanged;

    // Absent until a text is set; the alert's own fields start with the configured text.
    const std::optional<QString>& text() const { return _text; }
    void setText(QString text) { _text = std::move(text); }
    // Sets the text as typing does, and reports the change.
    void editText(const QString& text);
    // A line under the field, such as why its text does not do yet; empty shows none.
    const QString& hint() const { return _hint; }
    void setHint(QString hint);

   private:
    friend class SequencedAlert;
    std::optional<QString> _text;
    QString _hint;
    std::function<void(const QString&)> _onHintChanged;
  };

  static std::shared_ptr<SequencedAlert> alertControllerWithTitle(QString title, QString message,
                                                                  Style preferredStyle);

  const QString& title() const { return _title; }
  const QString& message() const { return _message; }
  Style preferredStyle() const { return _preferredStyle; }
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return _textFields; }
  const std::vector<std::shared_ptr<Action>>& actions() const { return _actions; }

  void addTextField(const std::function<void(TextField&)>& configure);
  void addAction(std::shared_ptr<Action> action);
  // The colour asked for the rows that do not choose their own; on screen they read in the accent all the same.
  const std::optional<QColor>& tintColor() const { return _tintColor; }
  void setTintColor(QColor color) { _tintColor = color; }
  // A screen shown above the rows, such as a head with buttons of its own.
  const std::shared_ptr<ViewController>& contentViewController() const { return _contentViewController; }
  void setContentViewController(std::shared_ptr<ViewController> controller) {
    _contentViewController = std::move(controller);
  }

  // Answers false while the application has no window.
  bool present() override;
  // Shown on its window, also while that window itself is not on screen.
  bool isPresented() const { return _dialog && !_dialog->isHidden(); }
  QDialog* dialog() const { return _dialog; }
  // A tap on an action: its handler runs, then the alert goes away.
  void tapAction(size_t index);
  // Closes the alert without running any action.
  void dismiss();
  void viewDidDisappear(bool animated);
  // An alert queued in the custom queue hands back to that queue instead of the sequenced one.
  void setDisappearanceHandler(std::function<void()> handler) { _disappearanceHandler = std::move(handler); }

 private:
  SequencedAlert(QString title, QString message, Style preferredStyle);

  void buildDialog(QWidget* window);
  void markKeyAnswers(AlertCard& card, QBoxLayout* buttons) const;
  static QLabel* makeHint(TextField& field, QLineEdit& edit);
  void close();

  QString _title;
  QString _message;
  Style _preferredStyle;
  std::vector<std::shared_ptr<TextField>> _textFields;
  std::vector<std::shared_ptr<Action>> _actions;
  std::optional<QColor> _tintColor;
  std::shared_ptr<ViewController> _contentViewController;
  QPointer<QDialog> _dialog;
  std::function<void()> _disappearanceHandler;
};
