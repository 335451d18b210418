#pragma once

#include "core/Observable.h"

#include <QPointer>

#include <memory>

// Lets a widget redraw itself on every change of what it shows. The model may outlive the widget, so the
// widget is held weakly and a change after its end does nothing.
template <class Widget>
class RefreshObserver : public Observer {
 public:
  using Refresh = void (Widget::*)();

  RefreshObserver(Widget* widget, Refresh refresh) : _widget(widget), _refresh(refresh) {}
  void objectChanged(const std::shared_ptr<Observable>& /*observable*/, const QString& /*observerId*/,
                     bool /*fromChild*/) override {
    if (_widget) (_widget.data()->*_refresh)();
  }

 private:
  QPointer<Widget> _widget;
  Refresh _refresh;
};
