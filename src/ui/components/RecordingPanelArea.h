#pragma once

#include <QPointer>

#include <functional>

class PlayRecordView;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ViewController;

// The foot of an editing screen that holds the recording panel, and the shade over the rest of the screen
// while the panel records or plays. While the panel is open the top bar and, on a tab, the bar of tabs step
// aside, so that nothing else can be tapped; a tap on the shade ends what the panel does.
class RecordingPanelArea {
 public:
  static constexpr int hiddenHeight = 100;
  static constexpr int playingHeight = 110;
  static constexpr int editingHeight = 150;

  // Puts the screen's column into root with the area at its foot. The shade shares the column's cell, so that
  // it covers the screen at every size the window takes.
  RecordingPanelArea(QWidget& root, QVBoxLayout* column, std::function<void()> shadeTapped);

  QWidget* container() const { return _container; }
  PlayRecordView* panel() const { return _panel; }
  QPushButton* shade() const { return _shade; }

  // Opens the panel over the shade. compact: the panel plays an entry; otherwise it makes a new recording or
  // text and needs more room.
  void show(ViewController& screen, bool compact);
  // Stops the audio the panel started, closes the area and gives the screen its bars back.
  void hide(ViewController& screen);
  void hideShade();

 private:
  static void setBarsHidden(ViewController& screen, bool hidden);

  QPointer<QWidget> _container;
  QPointer<PlayRecordView> _panel;
  QPointer<QPushButton> _shade;
};
