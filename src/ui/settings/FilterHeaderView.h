#pragma once

#include "model/FilterData.h"
#include "platform/ui/ReusableView.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

// The header above a section of a filter table: the section's title and, while the filter itself sets one of
// the section's criteria, a button that resets them. Each header watches the filter under an id of its own, so
// that the headers of one table do not take each other's place.
class FilterHeaderView : public ReusableView {
  Q_OBJECT

 public:
  explicit FilterHeaderView(QWidget* parent = nullptr);
  ~FilterHeaderView() override;

  const QString& observerId() const { return _observerId; }
  QLabel* textLabel() const { return _textLabel; }
  QPushButton* clearButton() const { return _clearButton; }

  void setSections(std::vector<FilterData::FilterType> sections) { _sections = std::move(sections); }
  // Watches the filter from now on and shows or hides the button.
  void setFilter(std::shared_ptr<FilterData> filter);
  void updateClearButton();
  void clearButtonIsPressed();
  void prepareForReuse() override;

 private:
  class FilterObserver;

  void stopObserving();

  QLabel* _textLabel;
  QPushButton* _clearButton;
  const QString _observerId;
  std::vector<FilterData::FilterType> _sections;
  std::shared_ptr<FilterData> _filter;
  std::shared_ptr<FilterObserver> _observer;
};
