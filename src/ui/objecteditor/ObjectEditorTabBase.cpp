/*
 * Groundwork shared by the object editing screens: an object is handed to an editor's tabs, short
 * notices go to the alert queue, and summary text is laid out in two styles. A tab gets its object
 * before objectDataDidChange runs, so that override can already read it through objectData. The
 * summary helpers keep no state, as showSummary rewrites whichever view it is given.
 */
#include "ui/objecteditor/ObjectEditorTabBase.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

#include <QTextCursor>
#include <QTextEdit>

// An editor that is null or no tab bar is ignored. A null object is still passed on: it clears
// each tab's weak reference, and the tabs are told.
void ObjectEditorTabBase::assignObject(const std::shared_ptr<ViewController>& editor,
                                       const std::shared_ptr<ObjectLocalData>& object) {
  const auto tabBar = std::dynamic_pointer_cast<TabBarController>(editor);
  if (!tabBar) return;
  for (const auto& controller : tabBar->viewControllers()) {
    const auto tab = std::dynamic_pointer_cast<ObjectEditorTabBase>(controller);
    if (!tab) continue;
    tab->setObjectData(object);
    tab->objectDataDidChange();
  }
}

void ObjectEditorTabBase::viewWillAppear(bool /*animated*/) {
  if (_table) _table->reloadData();
}

void ObjectEditorTabBase::queueNotice(const QString& text) {
  // The text is part of the key, so different notices get different keys. The lambda copies the
  // text because the reference may be gone when the alert is built.
  enqueueSequencedAlert(QStringLiteral("Message") + text, [text] {
    auto alert = SequencedAlert::alertControllerWithTitle(QString(), text, SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                    SequencedAlert::Action::Style::defaultStyle, {}));
    return alert;
  });
  scheduleNextSequencedAlert();
}

QTextEdit* ObjectEditorTabBase::makeSummaryView(int height) {
  auto* view = new QTextEdit;
  view->setReadOnly(true);
  view->setAcceptRichText(false);
  view->setFrameShape(QFrame::NoFrame);
  view->setFixedHeight(height);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return view;
}

void ObjectEditorTabBase::showSummary(QTextEdit& view, const QStringList& overviewLines,
                                      const QStringList& contextLines) {
  view.clear();
  QTextCursor cursor(view.document());
  QTextCharFormat overview;
  overview.setFontWeight(QFont::Bold);
  overview.setFontPointSize(13);
  overview.setForeground(view.palette().text());
  QTextCharFormat context;
  context.setFontPointSize(11);
  context.setForeground(view.palette().placeholderText());
  // A break only between lines: one after the last would make a summary that fits scroll.
  bool first = true;
  // The break goes in front of each line but the first: overview A, B and context C give
  // "A\nB\nC".
  const auto write = [&](const QString& line, const QTextCharFormat& format) {
    cursor.insertText(first ? line : QLatin1Char('\n') + line, format);
    first = false;
  };
  for (const QString& line : overviewLines) write(line, overview);
  for (const QString& line : contextLines) write(line, context);
  view.moveCursor(QTextCursor::Start);
}
