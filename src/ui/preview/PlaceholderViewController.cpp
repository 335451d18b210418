/*
 * Builds a centred message with the screen's name and a Back button once on load, then decides at
 * each appearance whether the button shows.
 */
#include "ui/preview/PlaceholderViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void PlaceholderViewController::viewDidLoad() {
  setTitle(_screenName);
  _messageLabel = new QLabel(QStringLiteral("The %1 screen is not built yet.").arg(_screenName), view());
  _messageLabel->setAlignment(Qt::AlignCenter);
  _messageLabel->setWordWrap(true);
  _backButton = new QPushButton(QStringLiteral("Back"), view());
  auto* layout = new QVBoxLayout(view());
  layout->addStretch(1);
  layout->addWidget(_messageLabel);
  layout->addWidget(_backButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  QObject::connect(_backButton, &QPushButton::clicked, view(), [this] { dismiss(true); });
}

void PlaceholderViewController::viewWillAppear(bool /*animated*/) {
  // Whether the controller is presented can differ between appearances, so this is not settled in
  // viewDidLoad.
  _backButton->setVisible(presentingViewController() != nullptr);
}
