/*
 * Builds a sheet's panel as nested widgets: a plain outer widget carrying the shadow, a rounded
 * holder that clips to its shape, and a content area whose layout places one embedded screen.
 * Options and content size are handed on to the holder and that layout. Subclasses change the look
 * by overriding the two hooks loadView calls.
 */
#include "ui/components/SheetViewController.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/RoundedPanel.h"
#include "ui/components/SheetContentLayout.h"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

QWidget* SheetViewController::loadView() {
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("sheet"));
  _holderView = new RoundedPanel;
  _holderView->setBackgroundColor(GlobalColor::nearBkColor());
  _holderView->setRoundsBottomCorners(roundsBottomCorners());
  _holderView->setClipsToShape(true);
  auto* fill = new QVBoxLayout(sheet);
  fill->setContentsMargins(0, 0, 0, 0);
  // A sheet can be lower than its handle (down to nothing): its content must not hold it up.
  fill->setSizeConstraint(QLayout::SetNoConstraint);
  fill->addWidget(_holderView);

  _contentView = new QWidget;
  _contentLayout = new SheetContentLayout(_contentView);
  auto* holderLayout = new QVBoxLayout(_holderView);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->setSpacing(0);
  setUpHolder(holderLayout);

  // The shadow falls upward, onto the screen the sheet lies over.
  auto* shadow = new QGraphicsDropShadowEffect(sheet);
  shadow->setColor(QColor(64, 64, 64, 128));
  shadow->setBlurRadius(3);
  shadow->setOffset(0, -1.5);
  sheet->setGraphicsEffect(shadow);
  applyOptions(_options);
  return sheet;
}

void SheetViewController::setUpHolder(QVBoxLayout* holderLayout) { holderLayout->addWidget(_contentView, 1); }

void SheetViewController::applyOptions(const SheetPresentationOptions& options) {
  _options = options;
  // Options given before the view exists are just stored; loadView applies them at its end.
  if (!_holderView) return;
  _holderView->setCornerRadius(options.cornerRadius);
  _contentLayout->setInset(qRound(options.contentInset));
}

void SheetViewController::setContent(const std::shared_ptr<ViewController>& content, const SheetContentSize& size) {
  // Asking for the view first makes sure loadView has created the content layout used below.
  view();
  if (_presentedContent) {
    _contentLayout->removeWidget(_presentedContent->view());
    // Unparented, so that the panel's widget tree no longer owns the old screen's widget.
    _presentedContent->view()->setParent(nullptr);
    removeChild(_presentedContent);
  }
  _presentedContent = content;
  _contentLayout->setContentSize(size);
  // Null content leaves the panel empty.
  if (!content) return;
  _contentLayout->addWidget(content->view());
  addChild(content);
}
