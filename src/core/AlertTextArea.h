#pragma once

#include <QScrollArea>
#include <QString>

// The title and message of an alert, one above the other. When they are taller than the alert may grow, they
// scroll, so that the actions below them stay in reach.
class AlertTextArea : public QScrollArea {
 public:
  // An empty title or message is left out.
  AlertTextArea(const QString& title, const QString& message, QWidget* parent = nullptr);

  // A scroll area asks for room for both scroll bars by default, which would leave a short alert with a gap;
  // one line of text is enough.
  QSize minimumSizeHint() const override;
  // As tall as its texts at the card's width, so that the card leaves room for every line; the card keeps
  // itself within the window, and beyond that the texts scroll.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
};
