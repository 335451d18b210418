#include "platform/ui/NavigationBar.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/TemplateImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// Bar icons are templates drawn heavy in the bar's tint, as its titles are: a dark theme icon would vanish on a
// dark bar, and a thin one reads faintly on any. Without a tint of its own the bar draws them in its text colour.
// A disabled button's icon is the tint, faded.
QIcon tintedBarIcon(const QIcon& source, const QSize& size) {
  if (source.isNull()) return source;
  QColor tint = Appearance::shared()->navigationBarTintColor();
  if (!tint.isValid()) tint = QApplication::palette().color(QPalette::ButtonText);
  QColor faded = tint;
  faded.setAlphaF(0.35f);
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    icon.addPixmap(TemplateImage::bold(source, size, tint, ratio), QIcon::Normal);
    icon.addPixmap(TemplateImage::tinted(source, size, faded, ratio), QIcon::Disabled);
  }
  return icon;
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), _titleLabel(new QLabel), _backButton(new QToolButton), _rightLayout(new QHBoxLayout) {
  setObjectName(QStringLiteral("navigationBar"));
  setAutoFillBackground(true);
  setFixedHeight(height);
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setAlignment(Qt::AlignCenter);
  QFont titleFont = _titleLabel->font();
  titleFont.setBold(true);
  _titleLabel->setFont(titleFont);
  _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  _backButton->setIcon(tintedBarIcon(QIcon::fromTheme(QStringLiteral("go-previous")), _backButton->iconSize()));
  _backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _backButton->setAutoRaise(true);
  _backButton->setAccessibleName(QStringLiteral("Back"));
  _backButton->hide();
  connect(_backButton, &QToolButton::clicked, this, &NavigationBar::backTapped);

  // The first of the screen's items stands at the trailing edge and the others follow inwards, as on the phone.
  _rightLayout->setDirection(QBoxLayout::RightToLeft);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(_backButton);
  layout->addWidget(_titleLabel, 1);
  layout->addLayout(_rightLayout);

  const auto appearance = Appearance::shared();
  Appearance::setPaletteColor(this, QPalette::Window, appearance->navigationBarColor());
  Appearance::setPaletteColor(this, QPalette::ButtonText, appearance->navigationBarTintColor());
  Appearance::setPaletteColor(_titleLabel, QPalette::WindowText, appearance->navigationBarTitleColor());
}

void NavigationBar::setTitle(const QString& title) { _titleLabel->setText(title); }

void NavigationBar::setBackButton(bool shown, const QString& backTitle) {
  _backButton->setText(backTitle);
  _backButton->setVisible(shown);
}

void NavigationBar::setRightItems(const std::vector<BarButtonItem>& items) {
  for (QToolButton* button : _rightButtons) delete button;
  _rightButtons.clear();
  for (const BarButtonItem& item : items) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    if (item.icon.isNull()) {
      button->setText(item.title);
    } else {
      button->setIcon(tintedBarIcon(item.icon, button->iconSize()));
      button->setToolTip(item.title);
    }
    button->setAccessibleName(item.accessibleName.isEmpty() ? item.title : item.accessibleName);
    const auto handler = item.handler;
    connect(button, &QToolButton::clicked, this, [handler] {
      if (handler) handler();
    });
    _rightLayout->addWidget(button);
    _rightButtons.push_back(button);
  }
}
