#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/LimitedLineEdit.h"
#include "platform/ui/LimitedTextEdit.h"
#include "platform/ui/OverlayButton.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/RangeSlider.h"
#include "platform/ui/Switch.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QFormLayout>

#include <gtest/gtest.h>

namespace controls_appearance_test {

// The controls as an editor shows them, in a form at the narrowest phone: each gets at least the room it
// asks for, so no part of a control is cut.
TEST(ControlsAppearanceTest, EveryControlGetsTheRoomItNeedsAtTheNarrowestPhone) {
  QWidget form;
  auto* layout = new QFormLayout(&form);
  auto* on = new Switch;
  on->setChecked(true);
  layout->addRow("Switch on", on);
  layout->addRow("Switch off", new Switch);
  auto* range = new RangeSlider;
  range->setMaximumValue(200);
  range->setUpperValue(90);
  range->setLowerValue(30);
  layout->addRow("Duration", range);
  auto* pages = new PageIndicator;
  pages->setNumberOfPages(4);
  pages->setCurrentPage(1);
  layout->addRow("Pages", pages);
  auto* spinner = new ActivityIndicator;
  layout->addRow("Loading", spinner);
  const QDateTime moment(QDate(2026, 12, 14), QTime(17, 30));
  using Mode = DatePicker::Mode;
  for (const auto& [label, mode] :
       {std::pair{"Date", Mode::date}, std::pair{"Time", Mode::time}, std::pair{"Both", Mode::dateAndTime}}) {
    auto* picker = new DatePicker(mode);
    picker->setDateTime(moment);
    layout->addRow(label, picker);
  }
  auto* name = new LimitedLineEdit;
  name->setLengthLimit(20);
  name->setText("Fountain");
  layout->addRow("Name", name);
  auto* text = new LimitedTextEdit;
  text->setPlainText("A fountain of the four rivers in the palace garden.");
  text->setFixedHeight(80);
  layout->addRow("Text", text);
  form.resize(360, 640);
  form.show();
  spinner->startAnimating();
  drainMainQueue();

  for (QWidget* control : {static_cast<QWidget*>(on), static_cast<QWidget*>(range), static_cast<QWidget*>(pages),
                           static_cast<QWidget*>(name)}) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_GE(control->height(), control->minimumSizeHint().height());
    EXPECT_GE(control->width(), control->minimumSizeHint().width());
  }
  EXPECT_EQ(spinner->size(), spinner->sizeHint()) << "spare room does not blow the spinner up";
  EXPECT_EQ(pages->height(), pages->sizeHint().height());
  for (DatePicker* picker : form.findChildren<DatePicker*>()) {
    SCOPED_TRACE(picker->text().toStdString());
    EXPECT_GE(picker->width(), picker->sizeHint().width()) << "the whole date and time show";
  }
  Screenshots::saveAtPhoneSizes(form, "Controls", "form");
}

// A button over the camera's picture: its symbol's strokes read over the brightest and the darkest picture,
// enabled or not.
TEST(ControlsAppearanceTest, OverlaySymbolsReadOverBrightAndDarkPictures) {
  OverlayButton button(QIcon::fromTheme(QStringLiteral("camera-off")));
  const QRect symbol(button.width() / 2 - 12, button.height() / 2 - 12, 24, 24);
  for (const bool enabled : {true, false}) {
    button.setEnabled(enabled);
    for (const QColor& picture : {QColor(Qt::white), QColor(Qt::black)}) {
      SCOPED_TRACE(std::string(enabled ? "enabled over " : "disabled over ") + picture.name().toStdString());
      EXPECT_GE(Contrast::ofInk(Contrast::overPicture(button, picture), symbol), 4.5);
    }
  }
}

}  // namespace controls_appearance_test
