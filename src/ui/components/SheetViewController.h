#pragma once

#include "platform/ui/ViewController.h"
#include "ui/components/SheetContentSize.h"
#include "ui/components/SheetPresentationOptions.h"

#include <memory>

class RoundedPanel;
class SheetContentLayout;
class QVBoxLayout;

// A panel with rounded top corners and a shadow falling upward, holding one content screen.
class SheetViewController : public ViewController {
 public:
  const SheetPresentationOptions& options() const { return _options; }
  void applyOptions(const SheetPresentationOptions& options);

  RoundedPanel* holderView() const { return _holderView; }
  QWidget* contentView() const { return _contentView; }
  std::shared_ptr<ViewController> presentedContent() const { return _presentedContent; }
  // Embeds the content below the content inset, across the whole panel, as tall as the size says.
  void setContent(const std::shared_ptr<ViewController>& content,
                  const SheetContentSize& size = SheetContentSize::fitting());

 protected:
  explicit SheetViewController(SheetPresentationOptions options = {}) : _options(options) {}
  QWidget* loadView() override;
  // Whether the bottom corners are round too; the base rounds the top two.
  virtual bool roundsBottomCorners() const { return false; }
  // Lays the content area into the panel; the drag sheet puts its handle above it.
  virtual void setUpHolder(QVBoxLayout* holderLayout);

 private:
  SheetPresentationOptions _options;
  RoundedPanel* _holderView = nullptr;
  QWidget* _contentView = nullptr;
  SheetContentLayout* _contentLayout = nullptr;
  std::shared_ptr<ViewController> _presentedContent;
};
