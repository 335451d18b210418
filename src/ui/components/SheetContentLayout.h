#pragma once

#include "ui/components/SheetContentSize.h"

#include <QLayout>

// Places a sheet's one content widget: its top the content inset below the area's top, the full width,
// and the height its size asks for. Content taller than the sheet is cut off at the sheet's edge.
class SheetContentLayout : public QLayout {
  Q_OBJECT

 public:
  explicit SheetContentLayout(QWidget* parent = nullptr);
  ~SheetContentLayout() override;

  int inset() const { return _inset; }
  void setInset(int inset);
  const SheetContentSize& contentSize() const { return _size; }
  void setContentSize(const SheetContentSize& size);

  // A new item takes the place of the one before.
  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  // The sheet decides its own height; its content never holds it up.
  QSize minimumSize() const override { return {0, 0}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLayoutItem* _item = nullptr;
  int _inset = 0;
  SheetContentSize _size = SheetContentSize::fitting();
};
