#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>
#include <QWidget>

// A widget that a list keeps after it scrolled out of sight and hands out again for another row, a header
// or a footer registered under the same reuse identifier.
class ReusableView : public QWidget {
  Q_OBJECT

 public:
  explicit ReusableView(QWidget* parent = nullptr) : QWidget(parent) {}

  const QString& reuseIdentifier() const { return _reuseIdentifier; }
  void setReuseIdentifier(const QString& identifier) { _reuseIdentifier = identifier; }

  // Called when the widget is handed out again: whatever the previous row left must go here.
  virtual void prepareForReuse() {}

 private:
  QString _reuseIdentifier;
};
