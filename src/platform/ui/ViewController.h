#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Segue.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class NavigationController;
class PresentationLayer;
class TabBarController;

// A screen: it owns one view, made on first use, and hears of its life in the phone's order: loaded once,
// then will appear, did appear, will disappear, did disappear, as containers show and hide it.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  enum class Presentation { fullScreen, sheet };
  using Completion = std::function<void()>;
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  ViewController() = default;
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Loads the view on first use: loadView, then viewDidLoad.
  QWidget* view();
  bool isViewLoaded() const { return !_view.isNull(); }
  bool isVisible() const { return _appearance == Appearance::appeared; }

  const QString& title() const { return _title; }
  void setTitle(const QString& title);
  const std::vector<BarButtonItem>& rightBarButtonItems() const { return _rightBarButtonItems; }
  void setRightBarButtonItems(std::vector<BarButtonItem> items);
  // Hides the top bar's back button while this screen is on top.
  bool hidesBackButton() const { return _hidesBackButton; }
  void setHidesBackButton(bool hides) { _hidesBackButton = hides; }

  // How the screen appears in a tab bar.
  struct TabBarItem {
    QString title;
    QIcon icon;
  };
  const TabBarItem& tabBarItem() const { return _tabBarItem; }
  void setTabBarItem(TabBarItem item) { _tabBarItem = std::move(item); }

  // The stack this screen is in, or, for a tab, the one its tab bar is in.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const { return _tabBarController.lock(); }

  // Modal presentation over the window of this screen's view: full window, or a sheet over a dim layer.
  void present(const std::shared_ptr<ViewController>& controller, Presentation style, bool animated,
               Completion completion = {});
  // Dismisses what this screen presented, or this screen when it was presented itself.
  void dismiss(bool animated, Completion completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return _presented; }
  std::shared_ptr<ViewController> presentingViewController() const { return _presenting.lock(); }

  // Named transitions: registered once, performed by name, prepared by the source before they happen.
  void registerSegue(const QString& identifier, Segue::Kind kind, Factory destination);
  // Answers false for a name that was never registered.
  bool performSegue(const QString& identifier);

  // Containers call these around showing and hiding the view; each call happens once per change. Child
  // screens hear of each change right after this one.
  void beginAppearance(bool appearing, bool animated);
  void endAppearance();

  // A screen that shows another one within its own view (a sheet over it, the content of a sheet) holds
  // it as a child: the child appears and disappears with it. A child added while this screen is on
  // screen appears at once; a removed one disappears. The child's view is placed by the caller.
  void addChild(const std::shared_ptr<ViewController>& child);
  // The same, with the child's view laid over this screen's view, in front.
  void addChildWithView(const std::shared_ptr<ViewController>& child);
  void removeChild(const std::shared_ptr<ViewController>& child);
  const std::vector<std::shared_ptr<ViewController>>& children() const { return _children; }
  std::shared_ptr<ViewController> parent() const { return _parent.lock(); }

 protected:
  // Makes the view; the default is a plain widget.
  virtual QWidget* loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void prepare(const Segue& /*segue*/) {}
  // The title or bar buttons changed; the navigation bar shows them anew.
  void navigationItemChanged();
  // A screen taken off a stack or dismissed is often taken off from inside one of its own handlers (a tap on its
  // list, a button of its own), whose widgets are still at work below the call: it is held until the event in hand
  // is done, as the phone holds a screen through its transition, and goes then unless someone else holds it.
  void holdUntilEventDone(std::shared_ptr<ViewController> screen);

 private:
  friend class NavigationController;
  friend class TabBarController;
  enum class Appearance { disappeared, appearing, appeared, disappearing };

  QPointer<QWidget> _view;
  QString _title;
  std::vector<BarButtonItem> _rightBarButtonItems;
  bool _hidesBackButton = false;
  TabBarItem _tabBarItem;
  Appearance _appearance = Appearance::disappeared;
  bool _appearanceAnimated = false;
  std::weak_ptr<NavigationController> _navigationController;
  std::weak_ptr<TabBarController> _tabBarController;
  std::shared_ptr<ViewController> _presented;
  std::weak_ptr<ViewController> _presenting;
  std::vector<std::shared_ptr<ViewController>> _children;
  std::weak_ptr<ViewController> _parent;
  QPointer<PresentationLayer> _presentationLayer;
  Presentation _presentedStyle = Presentation::fullScreen;
  struct RegisteredSegue {
    Segue::Kind kind;
    Factory destination;
  };
  QHash<QString, RegisteredSegue> _segues;
  std::vector<std::shared_ptr<ViewController>> _heldUntilEventDone;
};
