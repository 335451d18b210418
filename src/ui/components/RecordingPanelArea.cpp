/*
 * Opens and closes the foot of an editing screen. The constructor puts the shade and the screen's
 * column into one grid cell, so what lies on top depends on stacking order alone, and show() sets
 * that order. hide() stops the audio, lets go of the delegates and brings the bars back, but
 * leaves the shade up; hideShade() is the separate step that removes it.
 */
#include "ui/components/RecordingPanelArea.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "playback/AudioDataManager.h"
#include "ui/components/PlayRecordView.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

RecordingPanelArea::RecordingPanelArea(QWidget& root, QVBoxLayout* column, std::function<void()> shadeTapped)
    : _container(new QWidget), _panel(new PlayRecordView), _shade(new QPushButton) {
  auto* panelLayout = new QVBoxLayout(_container);
  panelLayout->setContentsMargins(8, 0, 8, 8);
  panelLayout->addWidget(_panel);
  column->addWidget(_container);
  auto* grid = new QGridLayout(&root);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addLayout(column, 0, 0);
  grid->addWidget(_shade, 0, 0);
  // A button's own size hint would keep it one row high; with Ignored it fills the cell and adds
  // nothing to the cell's size.
  _shade->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  _shade->setFlat(true);
  _shade->setFocusPolicy(Qt::NoFocus);
  _shade->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 128); border: none; }"));
  _shade->hide();
  QObject::connect(_shade, &QPushButton::clicked, &root, std::move(shadeTapped));
  _container->hide();
  _container->setFixedHeight(hiddenHeight);
}

void RecordingPanelArea::setBarsHidden(ViewController& screen, bool hidden) {
  if (const auto navigation = screen.navigationController()) navigation->setNavigationBarHidden(hidden);
  if (const auto tabBar = screen.tabBarController()) tabBar->setTabBarHidden(hidden);
}

void RecordingPanelArea::show(ViewController& screen, bool compact) {
  _container->show();
  _container->setFixedHeight(compact ? playingHeight : editingHeight);
  setBarsHidden(screen, true);
  _shade->show();
  // The order matters: the shade rises over the column, then the container over the shade, so the
  // panel alone stays within reach.
  _shade->raise();
  _container->raise();
}

void RecordingPanelArea::hide(ViewController& screen) {
  const auto audio = AudioDataManager::shared();
  // The delegates are cleared only after this, so whatever stopping reports can still reach them.
  audio->stop();
  if (_panel) _panel->updateButtons();
  audio->setPlayingDelegate(nullptr);
  audio->setRecordingDelegate(nullptr);
  if (_container) {
    _container->hide();
    _container->setFixedHeight(hiddenHeight);
  }
  setBarsHidden(screen, false);
  // A typed text in the panel gives up the keyboard focus with the panel.
  if (QWidget* focused = QApplication::focusWidget(); focused && _container && _container->isAncestorOf(focused))
    focused->clearFocus();
}

void RecordingPanelArea::hideShade() {
  if (_shade) _shade->hide();
}
