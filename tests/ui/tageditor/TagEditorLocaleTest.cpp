#include "ui/tageditor/TagEditorFixture.h"

#include <QLocale>

#include <clocale>

namespace {

// The guide adopts the user's locale; what the tag table writes and shows of a place must not change with it.
class TagEditorLocaleTest : public TagEditorFixture {
 protected:
  void TearDown() override {
    QLocale::setDefault(_savedLocale);
    std::setlocale(LC_NUMERIC, _savedNumeric.c_str());
    if (_savedLocalePath.isNull())
      qunsetenv("LOCPATH");
    else
      qputenv("LOCPATH", _savedLocalePath);
    TagEditorFixture::TearDown();
  }

 private:
  QLocale _savedLocale;
  QByteArray _savedLocalePath = qgetenv("LOCPATH");
  std::string _savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
};

}  // namespace

TEST_F(TagEditorLocaleTest, APlaceIsWrittenAndShownWithADecimalPointUnderACommaLocale) {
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
