#include "platform/ui/NavigationBar.h"

#include "platform/ui/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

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

  _backButton->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
  _backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _backButton->setAutoRaise(true);
  _backButton->setAccessibleName(QStringLiteral("Back"));
  _backButton->hide();
  connect(_backButton, &QToolButton::clicked, this, &NavigationBar::backTapped);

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
      button->setIcon(item.icon);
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
