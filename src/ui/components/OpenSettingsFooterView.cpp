/*
 * Builds a footer whose tip and button share one spoken text, and offers the button just where the
 * platform has an address for the application's settings. A press ends in openAppSettings.
 */
#include "ui/components/OpenSettingsFooterView.h"

#include "core/Localization.h"
#include "core/PermissionRequests.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

OpenSettingsFooterView::OpenSettingsFooterView(QWidget* parent)
    : ReusableView(parent), _button(new QToolButton), _label(new QLabel) {
  const QString table = QStringLiteral("Settings");
  _label->setTextFormat(Qt::PlainText);
  _label->setWordWrap(true);
  _label->setText(localizedString(QStringLiteral("languageFooterTip"), table));
  _label->setAccessibleName(localizedString(QStringLiteral("languageFooterAccText"), table));
  _label->setFont(TypeScale::font(13));
  _button->setIcon(QIcon::fromTheme(QStringLiteral("help-about")));
  _button->setAutoRaise(true);
  // An icon has no text to read out, so the button borrows the label's name, which must be set
  // before this line.
  _button->setAccessibleName(_label->accessibleName());
  // A desktop has no settings page of the application: then there is nothing to open.
  _button->setVisible(!UrlOpener::appSettingsUrl().isEmpty());
  connect(_button, &QToolButton::clicked, this, &OpenSettingsFooterView::infoButtonIsPressed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 4, 8, 4);
  // The stretch gives the label the width the button leaves, and the whole row when the button is
  // hidden.
  layout->addWidget(_label, 1);
  layout->addWidget(_button);
  setMinimumHeight(footerHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, GlobalColor::lightBackgroundColor());
  setPalette(palette);
}

void OpenSettingsFooterView::infoButtonIsPressed() { openAppSettings(); }
