/*
 * Ties a switch to a filter through a FilterSwitchModel built afresh at each use, so that showing
 * and changing both go by the user signed in at that moment.
 */
#include "ui/components/FilterSwitchCell.h"

#include "core/Localization.h"
#include "model/UserServerData.h"
#include "platform/ui/Switch.h"
#include "settings/SettingsManager.h"
#include "ui/components/FilterSwitchModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

std::optional<QString> signedInUserId() {
  const auto user = SettingsManager::shared()->userData();
  return user ? user->userId() : std::nullopt;
}

}  // namespace

FilterSwitchCell::FilterSwitchCell(QWidget* parent)
    : TableViewCell(parent),
      _textLabel(new QLabel(localizedString(QStringLiteral("tableCreatorTextLabel"), QStringLiteral("Filter")))),
      _switch(new Switch) {
  setShowsSelection(false);
  _textLabel->setWordWrap(true);
  _switch->setAccessibleName(_textLabel->text());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_textLabel, 1);
  layout->addWidget(_switch);
  connect(_switch, &Switch::toggled, this, &FilterSwitchCell::switchChanged);
}

void FilterSwitchCell::setFilter(std::shared_ptr<FilterData> filter) {
  _filter = std::move(filter);
  const FilterSwitchModel model(_filter, signedInUserId());
  // Showing a filter must not count as a change by the user. Unblocked, setChecked(true) on a
  // switch that was off would run switchChanged and cut a list of three creators down to the
  // signed-in user.
  const QSignalBlocker blocker(_switch);
  _switch->setChecked(model.isOn());
  _switch->setEnabled(model.isEnabled());
}

void FilterSwitchCell::switchChanged(bool on) { FilterSwitchModel(_filter, signedInUserId()).setOn(on); }
