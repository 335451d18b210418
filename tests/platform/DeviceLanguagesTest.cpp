#include "platform/app/DeviceLanguages.h"

#include <gtest/gtest.h>

namespace device_languages_test {

TEST(DeviceLanguagesTest, TheCLocaleCountsAsEnglishAndOtherTagsPassAsTheyAre) {
  const std::vector<std::pair<QStringList, QStringList>> cases{
      {{"C"}, {"en"}},
      {{"de", "de-DE", "en-US"}, {"de", "de-DE", "en-US"}},
      {{}, {}},
  };
  for (const auto& [uiLanguages, expected] : cases) {
    EXPECT_EQ(DeviceLanguages::fromUiLanguages(uiLanguages), expected) << uiLanguages.join(',').toStdString();
  }
}

}  // namespace device_languages_test
