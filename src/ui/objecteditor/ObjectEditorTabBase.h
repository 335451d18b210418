#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class ObjectLocalData;
class QTextEdit;
class TableView;

// The screens that edit one of the user's own objects: the object editor's tabs and the screens pushed from
// them. The object belongs to the local world, so they hold it weakly and decide for themselves what an
// action does once it is gone. Each appearance reloads the table, so that what a pushed screen changed shows
// when the tab comes back. The kit's table keeps the edited row above an on-screen keyboard.
class ObjectEditorTabBase : public ViewController {
 public:
  std::shared_ptr<ObjectLocalData> objectData() const { return _objectData.lock(); }
  void setObjectData(const std::shared_ptr<ObjectLocalData>& object) { _objectData = object; }
  // The opener has just set the object.
  virtual void objectDataDidChange() {}

  // What every screen that opens the object editor does: each tab that is such a screen gets the object and
  // is told of it; tabs of other kinds are left alone.
  static void assignObject(const std::shared_ptr<ViewController>& editor,
                           const std::shared_ptr<ObjectLocalData>& object);
  // Tells the user what came of an action: a short note with an OK, queued once for the same text.
  static void queueNotice(const QString& text);
  // The summary over the tags: the overview lines in bold, then the context lines in the placeholder colour.
  static QTextEdit* makeSummaryView(int height);
  static void showSummary(QTextEdit& view, const QStringList& overviewLines, const QStringList& contextLines);

 protected:
  void viewWillAppear(bool animated) override;

  QPointer<TableView> _table;

 private:
  std::weak_ptr<ObjectLocalData> _objectData;
};
