/*
 * Places checkable buttons side by side in an exclusive group that uses the segment indexes as
 * button ids. An index therefore passes unchanged from a click to valueChanged, and from the
 * checked button to selectedSegmentIndex.
 */
#include "platform/ui/SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(int segmentCount, QWidget* parent) : QWidget(parent), _group(new QButtonGroup(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int index = 0; index < segmentCount; ++index) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(30);
    _group->addButton(button, index);
    layout->addWidget(button);
    _segments.push_back(button);
  }
  _group->setExclusive(true);
  // An exclusive group starts with nothing checked, so the first segment is chosen here.
  if (!_segments.empty()) _segments.front()->setChecked(true);
  // idClicked follows clicks and not setChecked, which keeps selection from code silent.
  connect(_group, &QButtonGroup::idClicked, this, &SegmentedControl::valueChanged);
}

QString SegmentedControl::titleForSegment(int index) const {
  return index >= 0 && index < numberOfSegments() ? _segments[size_t(index)]->text() : QString();
}

void SegmentedControl::setTitleForSegment(const QString& title, int index) {
  if (index >= 0 && index < numberOfSegments()) _segments[size_t(index)]->setText(title);
}

// Gives -1 when there are no segments.
int SegmentedControl::selectedSegmentIndex() const { return _group->checkedId(); }

// An index out of range leaves the selection as it is.
void SegmentedControl::setSelectedSegmentIndex(int index) {
  if (index >= 0 && index < numberOfSegments()) _segments[size_t(index)]->setChecked(true);
}
