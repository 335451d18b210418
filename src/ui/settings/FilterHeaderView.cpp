/*
 * Keeps a reset button in step with a filter by observing it. setFilter registers the observer and
 * tests the sections at once, and the observer repeats that test on later changes. A press clears
 * the sections one after another and marks a change after each. The sections have to be set before
 * the filter, since setSections alone does not refresh the button.
 */
#include "ui/settings/FilterHeaderView.h"

#include "core/Localization.h"
#include "core/Observable.h"
#include "platform/ui/GlobalColor.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>

#include <algorithm>

// Told on the main queue of every change of the filter; the header may be gone by then.
class FilterHeaderView::FilterObserver : public Observer {
 public:
  explicit FilterObserver(FilterHeaderView* header) : _header(header) {}
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override {
    if (_header) _header->updateClearButton();
  }

 private:
  // Qt nulls this pointer when the header is destroyed, which the test in objectChanged relies on.
  QPointer<FilterHeaderView> _header;
};

FilterHeaderView::FilterHeaderView(QWidget* parent)
    : ReusableView(parent),
      _textLabel(new QLabel),
      _clearButton(new QPushButton(localizedString(QStringLiteral("reset"), QStringLiteral("Filter")))),
      _observerId(QStringLiteral("FilterEditor") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      _observer(std::make_shared<FilterObserver>(this)) {
  setAutoFillBackground(true);
  QPalette shade = palette();
  shade.setColor(QPalette::Window, GlobalColor::lightBackgroundColor());
  setPalette(shade);
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setForegroundRole(QPalette::PlaceholderText);
  _clearButton->setFlat(true);
  _clearButton->setMinimumHeight(36);
  _clearButton->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 8, 2);
  layout->addWidget(_textLabel, 1, Qt::AlignBottom);
  layout->addWidget(_clearButton, 0, Qt::AlignBottom);
  setMinimumHeight(36);
  connect(_clearButton, &QPushButton::clicked, this, &FilterHeaderView::clearButtonIsPressed);
}

FilterHeaderView::~FilterHeaderView() { stopObserving(); }

// The old filter is left first, because stopObserving works on the one currently held.
void FilterHeaderView::setFilter(std::shared_ptr<FilterData> filter) {
  stopObserving();
  _filter = std::move(filter);
  if (_filter) _filter->addObserver(_observerId, _observer);
  updateClearButton();
}

// Without a filter or without sections the button is hidden.
void FilterHeaderView::updateClearButton() {
  const bool anySet = _filter && std::any_of(_sections.begin(), _sections.end(), [this](FilterData::FilterType kind) {
                        return _filter->isFilterTypeSetLocally(kind);
                      });
  _clearButton->setVisible(anySet);
}

void FilterHeaderView::clearButtonIsPressed() {
  if (!_filter) return;
  // The filter may be replaced by what its observers do: keep it for the whole reset.
  const auto filter = _filter;
  for (const FilterData::FilterType kind : _sections) {
    filter->clearFilterType(kind);
    filter->markChanged(false, true);
  }
}

// stopObserving comes before the reset, since it does nothing once the filter is released.
void FilterHeaderView::prepareForReuse() {
  stopObserving();
  _filter.reset();
  _sections.clear();
  _clearButton->hide();
}

// Leaves _filter set; the callers replace or release it themselves.
void FilterHeaderView::stopObserving() {
  if (_filter) ObserverRegistration::removeIfHeldBy(*_filter, _observerId, _observer.get());
}
