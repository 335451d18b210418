/*
 * Walks a screen's widget tree and reports which texts a viewer can read and where one is cut
 * short or covered. textsInSight collects the descendants whose text is not blank and whose
 * exposed region is not empty, and inSight, elided and cuts start from that list; overlaps takes
 * its widgets from the caller. Results come from the geometry at the moment of the call, so the
 * screen has to be shown and laid out first.
 */
#include "support/ShownText.h"

#include "platform/ui/ElidedLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QRegion>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace ShownText {

namespace {

constexpr QChar ellipsis(0x2026);
// Taller and wider than any screen, for measuring a text without bounds.
constexpr int unbounded = 100000;

QString textOf(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  // Such a button can hold a text that it does not draw. The check stands before the one for
  // QAbstractButton, which QToolButton derives from and which would return that text.
  if (const auto* tool = qobject_cast<const QToolButton*>(&widget); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
    return {};
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    // A button that shows its title through a label of its own is read (and measured) through that label.
    for (const QLabel* label : button->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (label->text() == button->text()) return {};
    }
    return button->text();
  }
  if (const auto* view = qobject_cast<const QTextEdit*>(&widget)) return view->toPlainText().trimmed();
  return {};
}

QString describe(const QWidget& widget) {
  const QString text = textOf(widget);
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget.metaObject()->className()), text);
}

QString describe(const QRect& rect) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool isScrollViewport(const QWidget& widget) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
  return area && area->viewport() == &widget;
}

// The part of the widget that the widgets it lies in (up to the screen) do not clip and that nothing stacked above
// it or above one of them covers, in the widget's coordinates.
QRegion exposed(const QWidget& widget, const QWidget& screen) {
  if (!widget.isVisible()) return {};
  QRegion region(widget.rect());
  QPoint origin;
  for (const QWidget* child = &widget; child != &screen && !child->isWindow(); child = child->parentWidget()) {
    const QWidget* parent = child->parentWidget();
    // Keeps the widget's top-left corner in the coordinates of the parent reached so far, so a
    // shift by -origin brings that parent's rectangles into the widget's own. A widget at (10,20)
    // in a parent at (5,0) gives (10,20), then (15,20).
    origin += child->pos();
    const QObjectList siblings = parent->children();
    // Qt keeps child widgets in stacking order, lowest first, so the siblings after this one lie
    // over it. Each takes away its whole rectangle, even where it paints nothing.
    for (qsizetype index = siblings.indexOf(child) + 1; index < siblings.size(); ++index) {
      const auto* above = qobject_cast<const QWidget*>(siblings[index]);
      if (above && above->isVisible() && !above->isWindow()) region -= above->geometry().translated(-origin);
    }
    region &= parent->rect().translated(-origin);
  }
  return region;
}

std::vector<QWidget*> textsInSight(QWidget& screen) {
  std::vector<std::pair<QPoint, QWidget*>> found;
  for (QWidget* widget : screen.findChildren<QWidget*>()) {
    if (textOf(*widget).trimmed().isEmpty() || exposed(*widget, screen).isEmpty()) continue;
    found.emplace_back(widget->mapTo(&screen, QPoint()), widget);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
  });
  std::vector<QWidget*> widgets;
  for (const auto& [place, widget] : found) widgets.push_back(widget);
  return widgets;
}

// Where the text leaves the screen or a widget it lies in. The rows of a scrolled list go on out of view: the
// list's viewport and what holds it are not asked.
std::optional<QString> reachesOut(const QWidget& widget, const QWidget& screen) {
  QRect rect = widget.rect();
  for (const QWidget* child = &widget; child != &screen && !child->isWindow(); child = child->parentWidget()) {
    const QWidget* parent = child->parentWidget();
    rect.translate(child->pos());
    // The viewport test comes before the bounds test, so a row that runs past the list is no
    // fault, while a label 120 wide in a row 100 wide has already been reported on the way up.
    if (isScrollViewport(*parent)) return std::nullopt;
    if (!parent->rect().contains(rect)) {
      return QStringLiteral("%1 %2 of %3").arg(describe(*parent), describe(parent->rect()), describe(rect));
    }
  }
  return std::nullopt;
}

QSize labelNeeds(const QLabel& label, const QRect& room) {
  QString text = label.text();
  if (const auto* elided = qobject_cast<const ElidedLabel*>(&label)) {
    // The shortened text is what has to fit; measuring the whole one would make an elided label
    // look too small.
    text = elided->shownText();
  } else if (label.textFormat() == Qt::RichText ||
             (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
    text = QTextDocumentFragment::fromHtml(text).toPlainText();
  }
  // A wrapped text is laid out in the room's width and grows in height; an unwrapped one gets no
  // bound and shows its full width. A text of 250 pixels in a room of 100 needs 250 without
  // wrapping, and at least three lines with it.
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  return label.fontMetrics()
      .boundingRect(QRect(0, 0, label.wordWrap() ? room.width() : unbounded, unbounded), flags, text)
      .size();
}

// A text of 60x16 with an icon of 24x24 needs 60x40 when the text stands under the icon and 84x24
// when they stand side by side. Gaps that the style adds are not counted.
QSize buttonNeeds(const QAbstractButton& button) {
  const QFontMetrics metrics = button.fontMetrics();
  const QSize text(metrics.horizontalAdvance(button.text()), metrics.height());
  const QSize icon = button.icon().isNull() ? QSize(0, 0) : button.iconSize();
  const auto* tool = qobject_cast<const QToolButton*>(&button);
  if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly) return text;
  if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
    return {std::max(text.width(), icon.width()), icon.height() + text.height()};
  }
  return {icon.width() + text.width(), std::max(icon.height(), text.height())};
}

// The room the widget gives its text and the room the text needs; nothing for a text that may scroll.
std::optional<std::pair<QSize, QSize>> roomAndNeed(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    return std::pair(room.size(), labelNeeds(*label, room));
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    return std::pair(button->contentsRect().size(), buttonNeeds(*button));
  }
  // A view is measured when its vertical scroll bar is switched off. Both widths are given as
  // zero, so height alone is compared, rounded up: a document 40.2 high needs 41.
  if (const auto* view = qobject_cast<const QTextEdit*>(&widget);
      view && view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
    const int height = qCeil(view->document()->size().height());
    return std::pair(QSize(0, view->viewport()->height()), QSize(0, height));
  }
  return std::nullopt;
}

std::optional<QString> lacksRoom(const QWidget& widget) {
  const auto sizes = roomAndNeed(widget);
  if (!sizes) return std::nullopt;
  const auto& [room, need] = *sizes;
  if (need.width() <= room.width() && need.height() <= room.height()) return std::nullopt;
  return QStringLiteral("has %1x%2 for a text of %3x%4")
      .arg(room.width())
      .arg(room.height())
      .arg(need.width())
      .arg(need.height());
}

bool isElided(const QWidget& widget) {
  const QString text = textOf(widget);
  // This label has both a whole text and a shown one, so an ellipsis that the whole text already
  // ends in does not count. Other widgets have one text, whose ending decides.
  if (const auto* label = qobject_cast<const ElidedLabel*>(&widget)) {
    return label->shownText().endsWith(ellipsis) && !text.endsWith(ellipsis);
  }
  return text.endsWith(ellipsis);
}

QString overlapping(const QWidget& one, const QRect& oneRect, const QWidget& other, const QRect& otherRect) {
  return QStringLiteral("%1 %2 overlaps %3 %4").arg(describe(one), describe(oneRect), describe(other), describe(otherRect));
}

// Window coordinates make widgets of different parents comparable, as long as they share a window.
QRect inWindow(const QWidget& widget) { return {widget.mapTo(widget.window(), QPoint()), widget.size()}; }

bool holds(const QLayout& layout, const QWidget& widget) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    // Looks into nested layouts, but not into the layouts of child widgets.
    if (item->widget() == &widget || (item->layout() && holds(*item->layout(), widget))) return true;
  }
  return false;
}

// The widgets that sit side by side with a text: other texts in the same parent, and whatever the parent's
// layout sets beside it (a symbol, a picture, a button). What a parent places over a text by hand, as a shade
// under a title, is meant to lie there.
std::vector<const QWidget*> besides(const QWidget& text, const std::vector<QWidget*>& texts) {
  std::vector<const QWidget*> found;
  const QWidget* parent = text.parentWidget();
  for (const QObject* object : parent->children()) {
    const auto* other = qobject_cast<const QWidget*>(object);
    if (!other || other == &text || !other->isVisible() || other->isWindow()) continue;
    const bool isText = std::find(texts.begin(), texts.end(), other) != texts.end();
    // Another text counts however it was placed; a widget without text in sight counts when the
    // parent's layout holds both it and the text.
    if (isText || (parent->layout() && holds(*parent->layout(), text) && holds(*parent->layout(), *other))) {
      found.push_back(other);
    }
  }
  return found;
}

}  // namespace

QStringList inSight(QWidget& screen) {
  QStringList texts;
  for (const QWidget* widget : textsInSight(screen)) texts.append(textOf(*widget));
  return texts;
}

QStringList elided(QWidget& screen) {
  QStringList texts;
  for (const QWidget* widget : textsInSight(screen)) {
    if (isElided(*widget)) texts.append(textOf(*widget));
  }
  return texts;
}

QStringList cuts(QWidget& screen) {
  QStringList faults;
  const std::vector<QWidget*> texts = textsInSight(screen);
  for (const QWidget* widget : texts) {
    if (const auto out = reachesOut(*widget, screen)) faults.append(describe(*widget) + " reaches out of " + *out);
    if (const auto room = lacksRoom(*widget)) faults.append(describe(*widget) + " " + *room);
  }
  std::set<std::pair<const QWidget*, const QWidget*>> compared;
  for (const QWidget* text : texts) {
    for (const QWidget* other : besides(*text, texts)) {
      // When both are texts, each finds the other. Ordering the two pointers gives (a,b) and (b,a)
      // the same key, so the pair is reported once.
      if (!compared.insert(std::minmax(text, other)).second) continue;
      // Both have the same parent, so their geometries share coordinates. Widgets that merely
      // touch do not intersect: one 50 wide at x 0 and the next at x 50 is no fault.
      if (!text->geometry().intersects(other->geometry())) continue;
      faults.append(overlapping(*text, text->geometry(), *other, other->geometry()));
    }
  }
  return faults;
}

QStringList overlaps(const std::vector<QWidget*>& widgets) {
  QStringList pairs;
  for (size_t one = 0; one < widgets.size(); ++one) {
    // Starting after the first index compares each pair once: for three widgets 0-1, 0-2 and 1-2.
    for (size_t other = one + 1; other < widgets.size(); ++other) {
      const QRect a = inWindow(*widgets[one]);
      const QRect b = inWindow(*widgets[other]);
      if (!a.intersects(b)) continue;
      pairs.append(overlapping(*widgets[one], a, *widgets[other], b));
    }
  }
  return pairs;
}

}  // namespace ShownText
