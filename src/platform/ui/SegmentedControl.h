#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QToolButton;

// A row of joined buttons of which exactly one is chosen, as for a choice among a few views of one thing.
// valueChanged() reports a choice the user made.
class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(int segmentCount, QWidget* parent = nullptr);

  int numberOfSegments() const { return int(_segments.size()); }
  QString titleForSegment(int index) const;
  void setTitleForSegment(const QString& title, int index);
  int selectedSegmentIndex() const;
  // Chooses without telling: the owner sets what it already shows.
  void setSelectedSegmentIndex(int index);
  QToolButton* segment(int index) const { return _segments.at(size_t(index)); }

 signals:
  void valueChanged(int index);

 private:
  QButtonGroup* _group;
  std::vector<QToolButton*> _segments;
};
