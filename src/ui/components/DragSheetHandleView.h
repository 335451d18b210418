#pragma once

#include "ui/components/DragSheetHandleOptions.h"

#include <QWidget>

// The grip strip of a drag sheet: a small rounded bar centred near its top.
class DragSheetHandleView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize pinSize{54, 6};

  explicit DragSheetHandleView(QWidget* parent = nullptr);

  const DragSheetHandleOptions& options() const { return _options; }
  void setOptions(const DragSheetHandleOptions& options);
  QWidget* pin() const { return _pin; }
  // The pin's distance from the strip's top.
  int pinTop() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updatePin();

  DragSheetHandleOptions _options;
  QWidget* _pin;
};
