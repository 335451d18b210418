#include "ui/components/BrowserViewController.h"

#include "core/Localization.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

QWidget* BrowserViewController::loadView() {
  auto* view = new QWidget;
  // Presented on its own, the page has the top bar a navigation stack would give it, with a way out.
  _closeBar = new NavigationBar;
  const QString done = localizedString(QStringLiteral("done"), QStringLiteral("Localizable"));
  _closeBar->setRightItems({BarButtonItem{done, {}, [this] { leave(); }, {}}});
  _webBrowser = new WebView;
  _activityIndicator = new ActivityIndicator;
  _confirmationButton =
      new QPushButton(localizedString(QStringLiteral("confirmLicenseText"), QStringLiteral("HomeView")));
  _confirmationFrame = new QWidget;
  auto* bar = new QHBoxLayout(_confirmationFrame);
  bar->addWidget(_confirmationButton);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_closeBar);
  layout->addWidget(_activityIndicator, 0, Qt::AlignHCenter);
  layout->addWidget(_webBrowser, 1);
  layout->addWidget(_confirmationFrame);
  QObject::connect(_confirmationButton, &QPushButton::clicked, _confirmationButton,
                   [this] { onConfirmationClicked(); });
  QObject::connect(_webBrowser, &WebView::loadEnded, _activityIndicator,
                   [this] { _activityIndicator->stopAnimating(); });
  // Whatever has the focus, even nothing at all: the shortcut counts while the page is on screen.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, view, [this] { leave(); });
  return view;
}

void BrowserViewController::viewWillAppear(bool /*animated*/) {
  _confirmationFrame->setVisible(showLicenseConfirmation);
  const auto navigation = navigationController();
  if (navigation) navigation->setNavigationBarHidden(false);
  _closeBar->setVisible(!navigation);
  if (!currentUrl) return;
  if (!_webBrowser->load(*currentUrl)) return;
  _activityIndicator->startAnimating();
}

void BrowserViewController::viewWillDisappear(bool /*animated*/) { finish(false); }

void BrowserViewController::onConfirmationClicked() {
  finish(true);
  leave();
}

void BrowserViewController::leave() {
  // A page already on its way out is not sent off a second time.
  if (!isVisible()) return;
  if (const auto navigation = navigationController())
    navigation->popViewController(true);
  else
    dismiss(true);
}

void BrowserViewController::finish(bool confirmed) {
  // Cleared before the call: the screen's disappearance after a confirmation finds nothing to call.
  if (auto handler = std::exchange(finalHandler, {})) handler(confirmed);
}
