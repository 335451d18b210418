/*
 * Maps each icon method to one asset name and asks the shared catalogue for it through a single
 * helper. No icon is held here, so what is returned rests on the catalogue alone.
 */
#include "platform/ui/GlobalIcon.h"

#include "platform/ui/AssetCatalog.h"

namespace {

// Takes plain literals and reads them as Latin-1, one byte to a character, so asset names must
// keep to that range.
QIcon named(const char* name) { return AssetCatalog::shared()->image(QString::fromLatin1(name)); }

}  // namespace

QIcon GlobalIcon::locationSignalGood() { return named("location_signal_good"); }
// The string is a lookup key: its spelling has to change together with the asset's name, or the
// lookup finds nothing.
QIcon GlobalIcon::locationSignalWeek() { return named("location_signal_week"); }
QIcon GlobalIcon::locationSignalNone() { return named("location_signal_none"); }
QIcon GlobalIcon::compassSignalGood() { return named("compass_signal_good"); }
QIcon GlobalIcon::compassSignalWeek() { return named("compass_signal_week"); }
QIcon GlobalIcon::compassSignalNone() { return named("compass_signal_none"); }
QIcon GlobalIcon::sandboxWarning() { return named("sandbox_warning"); }
QIcon GlobalIcon::alertIcon() { return named("alert_icon"); }
QIcon GlobalIcon::errorIcon() { return named("error_icon"); }
QIcon GlobalIcon::filterIcon() { return named("filter_icon"); }
QIcon GlobalIcon::playIcon() { return named("play_icon"); }
QIcon GlobalIcon::playPauseIcon() { return named("play_pause_icon"); }
QIcon GlobalIcon::playPrevIcon() { return named("play_prev_icon"); }
QIcon GlobalIcon::playNextIcon() { return named("play_next_icon"); }
QIcon GlobalIcon::showTextOnIcon() { return named("show_text_on_icon"); }
QIcon GlobalIcon::showTextOffIcon() { return named("show_text_off_icon"); }
QIcon GlobalIcon::lectorIcon() { return named("lector_icon"); }
// This name and some below are written without underscores, unlike those above; the style cannot
// be evened out here alone.
QIcon GlobalIcon::favouriteOn() { return named("favouriteOn"); }
QIcon GlobalIcon::favouriteOff() { return named("favouriteOff"); }
QIcon GlobalIcon::playThumb() { return named("playThumb"); }
QIcon GlobalIcon::objectLocked() { return named("object_locked"); }
QIcon GlobalIcon::objectUnlockable() { return named("object_unlockable"); }
QIcon GlobalIcon::objectUnlocked() { return named("object_unlocked"); }
