#include "platform/app/SchemeHandlers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace scheme_handlers_test {

TEST(SchemeHandlersTest, ASchemeHasAHandlerWhileAnInstalledApplicationIsAssociated) {
  TemporaryDesktop desktop;
  desktop.write("usr/applications/maps.desktop", "[Desktop Entry]\nName=Maps\n");
  desktop.write("data/applications/waze.desktop", "[Desktop Entry]\nName=Waze\n");
  desktop.write("usr/applications/mimeinfo.cache",
                "[MIME Cache]\nx-scheme-handler/geo=maps.desktop;\nx-scheme-handler/uber=gone.desktop;\n"
                "x-scheme-handler/transit=maps.desktop;\n");
  desktop.write("config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/waze=waze.desktop\n[Removed Associations]\n"
                "x-scheme-handler/transit=maps.desktop;\n");
  desktop.write("etc/mimeapps.list", "[Added Associations]\nx-scheme-handler/moovit=maps.desktop;\n");
  const struct {
    const char* scheme;
    bool handled;
  } cases[] = {
      {"geo", true},       // from the applications' cache
      {"GEO", true},       // schemes know no case
      {"waze", true},      // a user's default
      {"moovit", true},    // a system-wide addition
      {"uber", false},     // the associated application is gone
      {"transit", false},  // the user removed the association
      {"lyft", false},     // nobody handles it
      {"../maps", false},  // no scheme at all
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    EXPECT_EQ(SchemeHandlers::hasHandler(c.scheme), c.handled);
  }
}

}  // namespace scheme_handlers_test
