#include "ui/components/BrowserViewController.h"

#include "core/Localization.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* BrowserViewController::loadView() {
  auto* view = new QWidget;
  _webBrowser = new WebView;
  _activityIndicator = new ActivityIndicator;
  _confirmationButton =
      new QPushButton(localizedString(QStringLiteral("confirmLicenseText"), QStringLiteral("HomeView")));
  _confirmationFrame = new QWidget;
  auto* bar = new QHBoxLayout(_confirmationFrame);
  bar->addWidget(_confirmationButton);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_activityIndicator, 0, Qt::AlignHCenter);
  layout->addWidget(_webBrowser, 1);
  layout->addWidget(_confirmationFrame);
  QObject::connect(_confirmationButton, &QPushButton::clicked, _confirmationButton,
                   [this] { onConfirmationClicked(); });
  QObject::connect(_webBrowser, &WebView::loadEnded, _activityIndicator,
                   [this] { _activityIndicator->stopAnimating(); });
  return view;
}

void BrowserViewController::viewWillAppear(bool /*animated*/) {
  _confirmationFrame->setVisible(showLicenseConfirmation);
  if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
  if (!currentUrl) return;
  if (!_webBrowser->load(*currentUrl)) return;
  _activityIndicator->startAnimating();
}

void BrowserViewController::viewWillDisappear(bool /*animated*/) { finish(false); }

void BrowserViewController::onConfirmationClicked() {
  finish(true);
  if (const auto navigation = navigationController()) navigation->popViewController(true);
}

void BrowserViewController::finish(bool confirmed) {
  // Cleared before the call: the screen's disappearance after a confirmation finds nothing to call.
  if (auto handler = std::exchange(finalHandler, {})) handler(confirmed);
}
