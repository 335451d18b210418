#pragma once

#include "ui/components/BaseViewController.h"

#include <QUrl>

#include <functional>
#include <optional>

class ActivityIndicator;
class NavigationBar;
class QPushButton;
class WebView;

// One web page in the application, with a bar at its bottom that asks the user to accept what the page
// shows (a group's terms of use). Whoever opens it hears once how it ended: true when the user accepted,
// false when the user left the page in any other way. Accepting leaves the page as well; so do Escape and,
// outside a navigation stack (whose back button leads out), the close button at its top.
class BrowserViewController : public BaseViewController {
 public:
  using FinalHandler = std::function<void(bool confirmed)>;

  static std::shared_ptr<BrowserViewController> create() {
    return std::shared_ptr<BrowserViewController>(new BrowserViewController());
  }

  std::optional<QUrl> currentUrl;
  bool showLicenseConfirmation = false;
  FinalHandler finalHandler;

  void onConfirmationClicked();

  WebView* webBrowser() const { return _webBrowser; }
  ActivityIndicator* activityIndicator() const { return _activityIndicator; }
  QWidget* confirmationFrame() const { return _confirmationFrame; }
  QPushButton* confirmationButton() const { return _confirmationButton; }
  NavigationBar* closeBar() const { return _closeBar; }

 protected:
  BrowserViewController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void finish(bool confirmed);
  // Back down the navigation stack, or away when the page was presented.
  void leave();

  WebView* _webBrowser = nullptr;
  ActivityIndicator* _activityIndicator = nullptr;
  QWidget* _confirmationFrame = nullptr;
  QPushButton* _confirmationButton = nullptr;
  NavigationBar* _closeBar = nullptr;
};
