/*
 * Drives SequencedAlert inside a real Window and checks what its dialog shows, how taps and keys
 * answer it and how closing it makes way for the next queued alert. Tests build an alert, add
 * actions or text fields, call present and then reach the widgets through dialog(). Most actions
 * write their title into a journal owned by the test, which tells which handlers ran. present
 * needs a Window, and where focus or layout matters the window is shown first. Work that finishes
 * later is awaited with drainMainQueue or waitUntil before it is checked.
 */
#include "core/SequencedAlert.h"

#include "core/AlertQueue.h"
#include "core/AlertTextLabel.h"
#include "platform/ui/AlertCard.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Contrast.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace sequenced_alert_test {

namespace {

using Style = SequencedAlert::Action::Style;

// The handler copies the title but only refers to the journal, so the journal has to outlive the
// alert that holds the action.
std::shared_ptr<SequencedAlert::Action> action(const QString& title, Style style, QStringList& journal) {
  return SequencedAlert::Action::create(title, style, [&journal, title] { journal.append(title); });
}

// An alert that asks for a name, with Cancel and Save.
std::shared_ptr<SequencedAlert> nameAlert(QStringList& journal) {
  auto alert = SequencedAlert::alertControllerWithTitle("Name", "Name the object", SequencedAlert::Style::alert);
  alert->addTextField({});
  alert->addAction(action("Cancel", Style::cancel, journal));
  alert->addAction(action("Save", Style::defaultStyle, journal));
  return alert;
}

// Called only after present, as it looks inside the dialog. The tests index the result in the
// order the actions were added, so 0 is the first action's button.
QList<QPushButton*> buttons(const SequencedAlert& alert) { return alert.dialog()->findChildren<QPushButton*>(); }

// Goes straight to the widget and is handled before this returns, whichever widget has the focus.
// A key that types needs its text as well, because a line edit inserts the event's text and not
// its key code.
void press(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(SequencedAlertTest, ItWaitsForAWindowAndThenShowsItsStateInAModalDialog) {
  QStringList journal;
  auto alert = SequencedAlert::alertControllerWithTitle("Remove", "Remove the object?", SequencedAlert::Style::alert);
  alert->addAction(action("Cancel", Style::cancel, journal));
  alert->addAction(action("Remove", Style::destructive, journal));
  alert->actions().back()->setEnabled(false);
  // Without a Window present refuses, but the alert is not used up: the same one is presented
  // below.
  EXPECT_FALSE(alert->present());

  Window window;
  ASSERT_TRUE(alert->present());
  QDialog* dialog = alert->dialog();
  EXPECT_EQ(dialog->parentWidget(), &window);
  EXPECT_FALSE(dialog->isWindow()) << "a card inside the window, not a window of its own";
  EXPECT_TRUE(alert->isPresented());
  QStringList labels;
  // The title is expected before the message.
  for (const QLabel* label : dialog->findChildren<QLabel*>()) labels.append(label->text());
  EXPECT_EQ(labels, (QStringList{"Remove", "Remove the object?"}));
  const auto shown = buttons(*alert);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0]->text(), "Cancel");
  EXPECT_TRUE(shown[0]->isEnabled());
  EXPECT_FALSE(shown[1]->isEnabled());

  shown[1]->click();
  EXPECT_TRUE(journal.isEmpty()) << "a disabled action does nothing";
  alert->actions().back()->setEnabled(true);
  // The button is already on screen here, so a change to the action has to reach a presented
  // dialog too.
  EXPECT_TRUE(shown[1]->isEnabled());
  shown[1]->click();
  EXPECT_EQ(journal, QStringList{"Remove"});
  // Holds right after the click, without draining the main queue.
  EXPECT_FALSE(alert->isPresented());
}

TEST(SequencedAlertTest, TheCardLiesCentredOverAShadeThatKeepsTapsAndKeysFromTheScreenBeneath) {
  Window window;
  auto* beneathButton = new QPushButton("Beneath", &window);
  // Covers the point (10, 10), where taps are sent later, so one that got past the shade would be
  // counted.
  beneathButton->setGeometry(0, 0, 360, 640);
  auto* beneathField = new QLineEdit(&window);
  beneathField->setGeometry(0, 600, 100, 30);
  int beneathTaps = 0;
  QObject::connect(beneathButton, &QPushButton::clicked, [&beneathTaps] { ++beneathTaps; });
  window.resize(Window::smallestSize);
  window.show();
  window.activateWindow();
  // The application reports a focus widget only within its active window, so the focus checks
  // below depend on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  beneathField->setFocus();

  QStringList journal;
  auto alert = nameAlert(journal);
  ASSERT_TRUE(alert->present());
  QDialog* card = alert->dialog();
  auto* field = card->findChild<QLineEdit*>();
  EXPECT_TRUE(field->hasFocus()) << "typing goes into the alert's field";

  for (const QSize& size : {Window::smallestSize, Window::openingSize}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    // The card follows a resize only as events are processed, so wait until its middle is the
    // window's. In a window 360 wide, a card 300 wide would satisfy this at x = 30, as 30 + 150 =
    // 180.
    ASSERT_TRUE(waitUntil([&] { return card->width() > 0 && card->x() + card->width() / 2 == size.width() / 2; }));
    const QRect place = card->geometry();
    EXPECT_GE(place.left(), AlertCard::cardSideMargin);
    EXPECT_LE(place.right(), size.width() - AlertCard::cardSideMargin);
    // Halving whole pixels rounds down, which can put the two middles one pixel apart.
    EXPECT_NEAR(place.y() + place.height() / 2, size.height() / 2, 1);
    for (const QPushButton* button : buttons(*alert)) EXPECT_GE(button->height(), GuideStyle::touchTarget);

    // Through the window system, as a finger's tap comes: the tap lands on whatever lies on top there.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    // bottom() is the last pixel row of the card, so 20 further down is beside the card and on the
    // shade.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(size.width() / 2, place.bottom() + 20));
    EXPECT_EQ(beneathTaps, 0) << "the shade takes the taps";
  }
  // The card has three stops, the field and two buttons, so six presses are enough to run past its
  // last one.
  for (int press = 0; press < 6; ++press) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget())) << "Tab stays on the alert";
  beneathField->setFocus();
  // Holds for more than Tab: even a direct setFocus on a widget beneath ends with the focus on the
  // card.
  EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()));

  buttons(*alert)[1]->click();
  EXPECT_EQ(journal, QStringList{"Save"});
  // The shade may go only once the main queue has run, so the tap that should reach the screen
  // waits for that.
  drainMainQueue();
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(beneathTaps, 1) << "without the alert, the screen takes taps again";
}

// On the narrowest phone two short actions share a row; a longer title gets a row of its own rather than being
// cut. The title and message are shown whole, however many lines they take.
TEST(SequencedAlertTest, ShortActionsShareARowLongOnesTakeARowEachAndTheTextsShowWhole) {
  Window window;
  window.resize(Window::smallestSize);
  window.show();
  struct Case {
    const char* name;
    QStringList actions;
    // Being short is not enough: two short titles share a row, but three are stacked.
    bool sideBySide;
  };
  const std::vector<Case> cases{
      {"two short", {"Cancel", "OK"}, true},
      {"one long", {"Create an object for it", "Cancel"}, false},
      {"three short", {"Yes", "No", "Later"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList journal;
    auto alert = SequencedAlert::alertControllerWithTitle("No object is known for this code.",
                                                          "Scan it again, or make an object of your own for it.",
                                                          SequencedAlert::Style::alert);
    for (const QString& title : c.actions) alert->addAction(action(title, Style::defaultStyle, journal));
    ASSERT_TRUE(alert->present());
    // Positions and sizes are read below, so let the posted layout work run first.
    drainMainQueue();
    const QDialog* card = alert->dialog();
    const auto shown = buttons(*alert);
    // Comparing the first and last button is enough to tell one shared row from a stack, with two
    // buttons or with three.
    EXPECT_EQ(shown.front()->y() == shown.back()->y(), c.sideBySide);
    for (const QPushButton* button : shown) {
      // The button must be at least as wide as its title drawn on one line, or the title would be
      // cut.
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
      EXPECT_LE(button->geometry().bottom(), card->height());
    }
    for (const QLabel* label : card->findChildren<QLabel*>()) {
      // heightForWidth is the height the wrapped text needs at the label's present width; anything
      // less would hide lines.
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
      // A label can be tall enough and still be cut off by the widgets around it. visibleRegion
      // leaves out such parts, so this catches what the height check cannot.
      EXPECT_TRUE(label->visibleRegion().boundingRect().height() >= label->height()) << label->text().toStdString();
    }
    // Taken away before the next case, so that two alerts never lie in the window together.
    alert->dismiss();
    drainMainQueue();
  }
}

// Rows keep their icon and alignment; whatever colour the sheet or a row asks for, what can be tapped reads in
// the one accent, and red is kept for what destroys.
TEST(SequencedAlertTest, ASheetShowsItsHeadAboveItsRowsInOneAccentAndRedOnlyWhereTheyDestroy) {
  Window window;
  QStringList journal;
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  // Green is asked for here and appears in none of the expected colours: the rows must ignore the
  // sheet's tint.
  sheet->setTintColor(QColor(0, 128, 0));
  const auto head = std::make_shared<ViewController>();
  sheet->setContentViewController(head);
  struct Row {
    const char* title;
    Style style;
    // What the row asks for, as opposed to shown, which is what must appear. Orange on an ordinary
    // row still gives the accent, and blue on a destructive one still gives red.
    std::optional<QColor> color;
    bool leftAligned;
    QColor shown;
  };
  const std::vector<Row> rows{
      {"Own colour", Style::defaultStyle, QColor(255, 128, 0), true, GlobalColor::accentColor()},
      {"Tinted", Style::defaultStyle, std::nullopt, false, GlobalColor::accentColor()},
      {"Cancel", Style::cancel, std::nullopt, false, GlobalColor::accentColor()},
      {"Destructive", Style::destructive, std::nullopt, false, GlobalColor::redColor()},
      {"Destructive in colour", Style::destructive, QColor(Qt::blue), false, GlobalColor::redColor()},
  };
  for (const auto& row : rows) {
    auto sheetRow = action(row.title, row.style, journal);
    sheetRow->setImage(QIcon::fromTheme(QStringLiteral("go-up")));
    if (row.color) sheetRow->setTitleTextColor(*row.color);
    if (row.leftAligned) sheetRow->setTitleTextAlignment(Qt::AlignLeft);
    sheet->addAction(sheetRow);
  }
  ASSERT_TRUE(sheet->present());

  auto* layout = sheet->dialog()->layout();
  ASSERT_TRUE(layout->itemAt(0)->widget());
  // The head's own view has to be the first layout item, not a copy and not wrapped in another
  // widget.
  EXPECT_EQ(layout->itemAt(0)->widget(), head->view()) << "the head comes first";
  const auto shown = buttons(*sheet);
  ASSERT_EQ(shown.size(), static_cast<qsizetype>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(shown[i]->palette().color(QPalette::ButtonText), rows[i].shown) << rows[i].title;
    // Measured against the background of this very dialog, so a change to the accent, the red or
    // the sheet's background that brings the ratio below 4.5 fails here.
    EXPECT_GE(Contrast::ratio(rows[i].shown, sheet->dialog()->palette().color(QPalette::Window)), 4.5) << rows[i].title;
    EXPECT_EQ(shown[i]->styleSheet().contains("text-align: left"), rows[i].leftAligned) << rows[i].title;
    // QIcon has no equality operator; copies of one icon share a cache key, so that is compared
    // instead.
    EXPECT_EQ(shown[i]->icon().cacheKey(), sheet->actions()[i]->image().cacheKey()) << rows[i].title;
  }
  shown[0]->click();
  EXPECT_EQ(journal, QStringList{"Own colour"});
}

// The keys answer as a desktop's dialog: Enter in the field gives the default answer, Enter on a focused button that
// button's, Escape the cancel; the focus comes back to the screen beneath once the alert has gone.
TEST(SequencedAlertTest, EnterGivesTheFocusedOrDefaultAnswerEscapeTheCancelAndTheFocusComesBack) {
  Window window;
  auto* beneath = new QLineEdit(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // This is the focus the alert takes away and has to give back, which the end of each round
  // checks.
  beneath->setFocus();
  // Pairs the title expected in the journal with the keys that should lead to it.
  const std::vector<std::pair<const char*, std::function<void(SequencedAlert&)>>> answers{
      {"Save", [](SequencedAlert& alert) { QTest::keyClick(alert.dialog()->findChild<QLineEdit*>(), Qt::Key_Return); }},
      {"Cancel",
       [](SequencedAlert&) {
         // Tab moves from the field to the first button, Cancel. Enter must then answer Cancel,
         // although Return in the field answers Save.
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
       }},
      {"Cancel", [](SequencedAlert& alert) { QTest::keyClick(alert.dialog()->findChild<QLineEdit*>(), Qt::Key_Escape); }},
  };
  for (const auto& [expected, answer] : answers) {
    QStringList journal;
    auto alert = nameAlert(journal);
    ASSERT_TRUE(alert->present());
    answer(*alert);
    // The focus is checked only after the main queue has run, since it comes back once the alert
    // has gone.
    drainMainQueue();
    EXPECT_EQ(journal, QStringList{expected});
    EXPECT_FALSE(alert->isPresented());
    EXPECT_EQ(QApplication::focusWidget(), beneath);
  }
}

TEST(SequencedAlertTest, EveryWayOfClosingLetsTheNextQueuedAlertAppear) {
  Window window;
  QStringList journal;
  std::map<QString, std::shared_ptr<SequencedAlert>> alerts;
  const QStringList ids{"tapped", "dismissed", "escaped", "last"};
  for (const QString& id : ids) {
    // The factory has its own copy of the id, while alerts and journal are shared by reference and
    // must last as long as the queue may call it.
    enqueueSequencedAlert(id, [&, id] {
      auto alert = SequencedAlert::alertControllerWithTitle(id, {}, SequencedAlert::Style::actionSheet);
      alert->addAction(action(id + " ok", Style::defaultStyle, journal));
      alerts[id] = alert;
      return alert;
    });
  }
  drainMainQueue();

  // The closings stand in the order of the ids, because each round expects its own alert to be the
  // current one.
  const std::vector<std::pair<QString, std::function<void(SequencedAlert&)>>> closings{
      {"tapped", [](SequencedAlert& alert) { buttons(alert).front()->click(); }},
      {"dismissed", [](SequencedAlert& alert) { alert.dismiss(); }},
      {"escaped", [](SequencedAlert& alert) { press(alert.dialog(), Qt::Key_Escape); }},
  };
  // There are three closings but four ids, so index + 1 always names an alert, "last" in the final
  // round.
  for (qsizetype index = 0; index < qsizetype(closings.size()); ++index) {
    const auto& [id, close] = closings[size_t(index)];
    SCOPED_TRACE(id.toStdString());
    ASSERT_EQ(AlertQueue::sequenced().currentId(), id);
    ASSERT_TRUE(alerts[id]->isPresented());
    // The next alert has to be built by now, as this goes through its pointer, but it must not be
    // on screen yet.
    EXPECT_FALSE(alerts[ids[index + 1]]->isPresented());
    close(*alerts[id]);
    drainMainQueue();
    // A closed alert has to leave the queue altogether; the next round, or the check after the
    // loop, then finds its successor in front.
    EXPECT_FALSE(AlertQueue::sequenced().isPending(id));
  }
  EXPECT_EQ(AlertQueue::sequenced().currentId(), QString("last"));
  EXPECT_EQ(journal, QStringList{"tapped ok"}) << "only a tap runs a handler";
}

TEST(SequencedAlertTest, TypingIntoATextFieldReportsEveryChange) {
  Window window;
  auto alert = SequencedAlert::alertControllerWithTitle("Comment", "Why?", SequencedAlert::Style::alert);
  QStringList reported;
  // The field is set up here, before present, and the checks below look for the same settings on
  // the line edit in the dialog.
  alert->addTextField([&reported](SequencedAlert::TextField& field) {
    field.placeholder = "Your comment";
    field.showsClearButton = true;
    field.editingChanged = [&reported](const SequencedAlert::TextField& sender) {
      reported.append(sender.text().value_or("<none>"));
    };
  });
  ASSERT_TRUE(alert->present());
  auto* edit = alert->dialog()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->placeholderText(), "Your comment");
  EXPECT_TRUE(edit->isClearButtonEnabled());
  EXPECT_EQ(edit->text(), "");

  press(edit, Qt::Key_A, "a");
  press(edit, Qt::Key_B, "b");
  press(edit, Qt::Key_Backspace);
  // One report for each key, with the text as it stands after the change; deleting counts as a
  // change as well.
  EXPECT_EQ(reported, (QStringList{"a", "ab", "a"}));
  // The alert's own field keeps up with the line edit, so a handler can read the answer without
  // touching the widget.
  EXPECT_EQ(alert->textFields().front()->text(), QString("a"));
}

TEST(SequencedAlertTest, TitlesAndMessagesAreShownAsPlainTextNeverAsMarkup) {
  Window window;
  // A QLabel left to detect the format by itself could take strings like these for rich text and
  // draw them as markup.
  const QStringList texts{"<b>bold</b>", R"(<a href="https://example.org">link</a>)", R"(<img src="picture.png">)",
                          "&lt;escaped&gt; &amp; <br> <p>paragraph</p>"};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    auto alert = SequencedAlert::alertControllerWithTitle(text, text, SequencedAlert::Style::alert);
    ASSERT_TRUE(alert->present());
    const auto labels = alert->dialog()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    for (const QLabel* label : labels) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      // text() returns the string as it was set whatever the format, so this shows only that
      // nothing was stripped or escaped. How it is drawn is settled by the format check above.
      EXPECT_EQ(label->text(), text);
    }
    alert->dismiss();
  }
}

TEST(SequencedAlertTest, HugeTextsStayWithinTheWindowAndAreClipped) {
  Window window;
  // The card lies in the window: its rows are laid out once the window is on screen.
  window.show();
  struct Case {
    const char* name;
    QString title;
    QString message;
  };
  // A single word offers no space to wrap at and so strains the width. The prose, 32 × 3000 =
  // 96000 characters, wraps into a great many lines and strains the height.
  const QString word(100000, 'W');
  const QString prose = QString("The museum closes at six today. ").repeated(3000);
  const std::vector<Case> cases{
      {"a message of one long word", "Message", word},
      {"a long message of short words", "Message", prose},
      {"a title of one long word", word, "Short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = SequencedAlert::alertControllerWithTitle(c.title, c.message, SequencedAlert::Style::alert);
    // The action has no handler, as nothing in this test taps it.
    alert->addAction(SequencedAlert::Action::create("OK", Style::defaultStyle, nullptr));
    ASSERT_TRUE(alert->present());
    const QDialog* dialog = alert->dialog();
    EXPECT_LE(dialog->width(), window.width());
    EXPECT_LE(dialog->height(), window.height());
    const auto shown = buttons(*alert);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front()->isVisibleTo(dialog));
    // However long the text, the button must stay within the card, or the alert could not be
    // answered by a tap.
    EXPECT_LE(shown.front()->geometry().bottom(), dialog->height());
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    for (const QLabel* label : labels) {
      EXPECT_LE(label->width(), dialog->width());
      // The one extra character is the ellipsis, which is added after the text has been cut to the
      // limit.
      EXPECT_LE(label->text().size(), AlertTextLabel::shownTextLimit + 1);
    }
    // Picks the label that got the huge text: the first one is the title, the second the message.
    const QLabel* longest = c.title.size() > c.message.size() ? labels[0] : labels[1];
    EXPECT_TRUE(longest->text().endsWith(QChar(0x2026))) << "clipped with an ellipsis";
    alert->dismiss();
  }
}

TEST(SequencedAlertTest, ShownTextIsClippedWithoutSplittingACharacter) {
  const qsizetype limit = AlertTextLabel::shownTextLimit;
  // Taking up two units, it can lie across the limit, which the plain letters in the other cases
  // cannot.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\x9B");  // two UTF-16 units
  struct Case {
    const char* name;
    QString text;
    QString shown;
  };
  // With a limit of L, L letters stay whole and L + 1 become L plus the ellipsis. A pair that
  // starts after L - 1 letters would be halved, so it is dropped and only L - 1 letters remain.
  // After L - 2 letters it ends exactly at the limit and stays, and just the final "b" is cut.
  const std::vector<Case> cases{
      {"empty", "", ""},
      {"exactly at the limit", QString(limit, 'a'), QString(limit, 'a')},
      {"one beyond the limit", QString(limit + 1, 'a'), QString(limit, 'a') + QChar(0x2026)},
      {"a pair across the limit", QString(limit - 1, 'a') + emoji + "b", QString(limit - 1, 'a') + QChar(0x2026)},
      {"a pair just inside the limit", QString(limit - 2, 'a') + emoji + "b",
       QString(limit - 2, 'a') + emoji + QChar(0x2026)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AlertTextLabel::shownText(c.text), c.shown);
  }
}

}  // namespace sequenced_alert_test
