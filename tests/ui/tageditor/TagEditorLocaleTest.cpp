#include "support/SavedLocale.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QLocale>

#include <clocale>

namespace tag_editor_locale_test {

// The guide adopts the user's locale; what the tag table writes and shows of a place must not change with it.
TEST_F(TagEditorFixture, APlaceIsWrittenAndShownWithADecimalPointUnderACommaLocale) {
  const SavedLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  qputenv("LOCPATH", GUIDE_TEST_LOCALE_DIR);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 in " GUIDE_TEST_LOCALE_DIR;
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

  const auto object = own("LOCALE");
  const auto source = table({object});
  source->applyMapLocation(48.1, 11.5, 30.25);
  EXPECT_EQ(object->tagValue("ObjectCoords"), "lat:48.100000,lon:11.500000,rad:30.250000");
  EXPECT_EQ(source->locationName(), "(48.100, 11.500)");
}

}  // namespace tag_editor_locale_test
