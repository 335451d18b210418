#pragma once

#include "core/Observable.h"
#include "platform/ui/BarButtonItem.h"
#include "ui/components/BaseViewController.h"

#include <QString>

#include <memory>
#include <optional>

class FilterData;
class GeneralFilterDataSource;
class GeneralFilterTableView;

// The first tab of the settings: what the guide plays (the playing filter's languages and content), and the bar
// button that switches silent mode, which plays every object as one for a headset only.
class PlayingFilterViewController : public BaseViewController, public Observer {
 public:
  static inline const QString observerId = QStringLiteral("PlaingFilterEditor");

  static std::shared_ptr<PlayingFilterViewController> create() {
    return std::shared_ptr<PlayingFilterViewController>(new PlayingFilterViewController());
  }
  ~PlayingFilterViewController() override;

  // The button that the bar shows: muted while silent mode is on, the speaker while it is off.
  const BarButtonItem& silentButtonOff();
  const BarButtonItem& silentButtonOn();
  void updateSilentModeButtons();
  void onSilentButtonOff();
  void onSilentButtonOn();

  const std::shared_ptr<GeneralFilterDataSource>& tableDataSource() const { return _tableDataSource; }
  GeneralFilterTableView* tableView() const { return _tableView; }

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& id, bool fromChild) override;

 protected:
  PlayingFilterViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void setupTable();
  void setSilentMode(bool on);
  BarButtonItem makeSilentModeButton(const QString& imageName, void (PlayingFilterViewController::*action)());

  std::optional<BarButtonItem> _silentButtonOff;
  std::optional<BarButtonItem> _silentButtonOn;
  std::shared_ptr<GeneralFilterDataSource> _tableDataSource;
  GeneralFilterTableView* _tableView = nullptr;
  std::weak_ptr<FilterData> _observedFilter;
};
