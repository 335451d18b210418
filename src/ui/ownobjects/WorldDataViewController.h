#pragma once

#include "core/Observable.h"
#include "ui/components/BaseViewController.h"
#include "ui/components/HeaderView.h"
#include "ui/components/HeaderViewDelegate.h"
#include "ui/map/ObjectsMapViewDelegate.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/ownobjects/FilterViewDelegate.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "ui/ownobjects/ObjectsTabBarDelegate.h"
#include "ui/ownobjects/OwnObjectsAdding.h"
#include "ui/ownobjects/OwnObjectsElements.h"
#include "ui/ownobjects/WorldDataViewModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class ObjectLocalData;
class SelectionManager;
class SequencedAlert;

// The user's workshop: their own objects as a list, on a map and through the filter both apply, with the
// selection mode whose header actions publish, merge, clear, remove, revert and mark favourites.
class WorldDataViewController : public BaseViewController,
                                public Observer,
                                public ObjectsTabBarDelegate,
                                public HeaderViewDelegate,
                                public FilterViewDelegate,
                                public ObjectsMapViewDelegate,
                                public ListElementSignalDelegate {
 public:
  using TabIndex = WorldDataViewModel::TabIndex;
  using Objects = WorldDataViewModel::Objects;

  static inline const QString selectionObserverId = QStringLiteral("selectionManagerObserver");
  static inline const QString worldObserverId = QStringLiteral("worldListObserver");
  static inline const QString objectEditorSegue = OwnObjectsElements::editorSegue;
  static inline const QString sendAlertId = QStringLiteral("SendAlert");
  static inline const QString mergeAlertId = QStringLiteral("MergeObjects");
  static inline const QString publishFailedAlertId = QStringLiteral("PublishFailed");
  static constexpr int headerHeight = 50;
  static constexpr int searchBarHeight = 56;

  static std::shared_ptr<WorldDataViewController> create();
  // Handed to every objects list when it is made, and kept for the whole run.
  static const std::shared_ptr<SelectionManager>& closedProjectsSelectionManager();
  ~WorldDataViewController() override;

  // The home screen that opened this one; it shows an opened object.
  std::weak_ptr<ViewController> selectObjectDelegate;

  WorldDataViewModel& model() { return _model; }
  TabIndex currentTab() const { return _currentTab; }
  QWidget* tabView(TabIndex tab) const;
  HeaderView* headerView() const { return _headerView; }
  ObjectsTabBar* tabBar() const { return _tabBar; }
  QWidget* searchBar() const { return _searchBar; }
  QLineEdit* searchField() const { return _searchField; }
  std::shared_ptr<ObjectLocalData> objectData() const { return _elements->objectData(); }
  OwnObjectsAdding& adding() { return *_adding; }

  void tabSelected(int index) override;
  void setMultiSelectionMode(bool on);
  void updateHeaderButtons();
  void navBarSelectButtonIsPressed();
  void onSearchButton();
  void resetAll();

  void headerButtonPressed(const HeaderView::HeaderButton& button) override;
  void publishObjects(const Objects& objects);
  std::shared_ptr<SequencedAlert> makeMergeAlert(const Objects& objects);
  void clearObjects(const Objects& objects);
  void removeObjects(const Objects& objects);
  void revertObjects(const Objects& objects);

  void searchBarTextDidChange(const QString& text);
  void searchBarSearchButtonClicked();
  void searchBarCancelButtonClicked();
  void clearSearch();
  void updateSearchState();
  void updateFilterIndicator();
  void filterChanged() override;

  void editElements(const Elements& elements) override;
  void openElements(const Elements& elements) override;
  void cloneElements(const Elements& elements) override;
  void setElementsExpanded(bool expanded, const Elements& elements) override;
  void openObjects(const std::vector<std::shared_ptr<Observable>>& elements) override;

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

  // The system is short of memory: the tabs give back what they can.
  void didReceiveMemoryWarning();

 protected:
  WorldDataViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  void setUpTabViews();
  void setUpMapView();
  void setUpFilterView();
  void showTabView(TabIndex tab);
  void updateTitle();
  void showNavigationButtons();
  void setNavigationButtons(TabIndex tab);
  enum class SearchBarOnEmptyHeader { close, keep };
  void updateHeaderButtons(SearchBarOnEmptyHeader searchBar);
  void updateSelectionCount();
  void showHeader();
  void hideHeader(SearchBarOnEmptyHeader searchBar);
  void reloadCurrentTab(bool reloadsData = true);
  // The current tab shows its content anew (unless it has just loaded it) and the header follows; the filter tab
  // follows its filter itself.
  void reloadScreen(bool reloadsTab = true);
  HeaderView::HeaderButton headerButton(const QString& identifier) const;
  BarButtonItem selectButton();
  BarButtonItem searchButton();
  BarButtonItem resetAllButton();
  // Asks before the action, under the alert's own id, and acts on the objects of the tap.
  void confirm(const QString& titleKey, const QString& messageKey, std::function<void()> action);
  void showPublishFailure(const QString& message);

  WorldDataViewModel _model;
  QPointer<QStackedWidget> _objectsView;
  QPointer<QLabel> _selectionCountLabel;
  QPointer<HeaderView> _headerView;
  QPointer<ObjectsTabBar> _tabBar;
  QPointer<QWidget> _searchBar;
  QPointer<QLineEdit> _searchField;
  QPointer<QPushButton> _searchCancelButton;
  bool _isInUpdate = false;
  // The observers whose notifications the pending reaction serves: a world change must not be lost behind a
  // selection change in the same turn.
  QSet<QString> _pendingObserverIds;
  const std::shared_ptr<OwnObjectsElements> _elements = std::make_shared<OwnObjectsElements>();
  const std::shared_ptr<OwnObjectsAdding> _adding = OwnObjectsAdding::create();
  std::map<TabIndex, QPointer<QWidget>> _objectViewsArray;
  TabIndex _currentTab = TabIndex::objects;
};
