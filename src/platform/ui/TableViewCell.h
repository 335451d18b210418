#pragma once

#include "platform/ui/ReusableView.h"

// A row of a table. Selection is drawn as a tinted background unless a subclass turns that off.
class TableViewCell : public ReusableView {
  Q_OBJECT

 public:
  explicit TableViewCell(QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }
  virtual void setSelected(bool selected);
  // Off: a selected row looks as before (the list still reports the selection).
  void setShowsSelection(bool shows);
  bool showsSelection() const { return _showsSelection; }
  // Disabled, the row's content is dimmed to half and takes no input; the row itself still takes taps
  // when asked to keep them (an editor shows rows it will not let be changed, yet opens them).
  void setContentEnabled(bool enabled, bool keepInteraction);
  bool isContentEnabled() const { return _contentEnabled; }

  // A thin line along the bottom edge, indented on the leading side, parts the row from the next.
  static constexpr int separatorInset = 16;
  void setShowsSeparator(bool shows);
  bool showsSeparator() const { return _showsSeparator; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _selected = false;
  bool _showsSelection = true;
  bool _showsSeparator = true;
  bool _contentEnabled = true;
};
