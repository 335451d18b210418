/*
 * Turns asset names into icons and colour names into colours. An icon request goes from image to
 * the cache _loaded and, on a miss, to loadImage, which sends names with the flag prefix to
 * loadFlag and looks the others up in the table of theme icons. Colours take a separate path: the
 * constructor reads them through shippedColors, and namedColor then answers from memory. A name
 * that cannot be resolved gives an empty icon or no colour, not an error. useIconTheme should run
 * before the first image is asked for, because the cache keeps what was found earlier, empty icons
 * included.
 */
#include "platform/ui/AssetCatalog.h"

#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// Names such as Flag_de carry their flag code after this prefix; loadImage cuts it off before the
// lookup.
const QString flagPrefix = QStringLiteral("Flag_");
// No slash at the end: loadFlag adds one between the folder and the file name.
const QString defaultFlagsDirectory = QStringLiteral("/usr/share/iso-flags-svg/country-4x3");
const QString namedColorsResource = QStringLiteral(":/colors/NamedColors.json");

// The one table from the asset names the screens use to icons of the theme.
const QHash<QString, QString>& themeIcons() {
  // Built on the first call and kept from then on, so the iterators loadImage takes stay valid.
  // Names are compared exactly, upper and lower case included. Two names may share an icon, as
  // lector_icon and text_to_speech_icon do, but the hash keeps one icon per name.
  static const QHash<QString, QString> icons{
      {QStringLiteral("location_signal_good"), QStringLiteral("network-wireless-connected-100")},
      {QStringLiteral("location_signal_week"), QStringLiteral("network-wireless-connected-25")},
      {QStringLiteral("location_signal_none"), QStringLiteral("network-wireless-disconnected")},
      {QStringLiteral("compass_signal_good"), QStringLiteral("network-mobile-100")},
      {QStringLiteral("compass_signal_week"), QStringLiteral("network-mobile-20")},
      {QStringLiteral("compass_signal_none"), QStringLiteral("network-mobile-off")},
      {QStringLiteral("sandbox_warning"), QStringLiteral("security-low")},
      {QStringLiteral("alert_icon"), QStringLiteral("emblem-warning")},
      {QStringLiteral("error_icon"), QStringLiteral("emblem-error")},
      {QStringLiteral("filter_icon"), QStringLiteral("view-filter")},
      {QStringLiteral("play_icon"), QStringLiteral("media-playback-start")},
      {QStringLiteral("play_pause_icon"), QStringLiteral("media-playback-pause")},
      {QStringLiteral("play_prev_icon"), QStringLiteral("media-skip-backward")},
      {QStringLiteral("play_next_icon"), QStringLiteral("media-skip-forward")},
      // The words of a recording, in both states of the text button: what the state is, its colour says. The
      // words also show below the player while text mode is off, so a crossed-out symbol would say what is not so.
      {QStringLiteral("show_text_on_icon"), QStringLiteral("view-media-lyrics")},
      {QStringLiteral("show_text_off_icon"), QStringLiteral("view-media-lyrics")},
      {QStringLiteral("lector_icon"), QStringLiteral("text-speak")},
      {QStringLiteral("favouriteOn"), QStringLiteral("emblem-favorite")},
      {QStringLiteral("favouriteOff"), QStringLiteral("love")},
      {QStringLiteral("playThumb"), QStringLiteral("media-record")},
      {QStringLiteral("object_locked"), QStringLiteral("object-locked")},
      {QStringLiteral("object_unlockable"), QStringLiteral("unlock")},
      {QStringLiteral("object_unlocked"), QStringLiteral("object-unlocked")},
      {QStringLiteral("open_arrow"), QStringLiteral("arrow-down")},
      {QStringLiteral("close_arrow"), QStringLiteral("arrow-up")},
      {QStringLiteral("goToParent"), QStringLiteral("go-up")},
      {QStringLiteral("goToChild"), QStringLiteral("go-down")},
      {QStringLiteral("map_icon"), QStringLiteral("map-flat")},
      {QStringLiteral("list_icon"), QStringLiteral("view-list-details")},
      {QStringLiteral("GoToWiki"), QStringLiteral("documentation")},
      {QStringLiteral("GoToVideo"), QStringLiteral("video-x-generic")},
      {QStringLiteral("GoToWww"), QStringLiteral("globe")},
      {QStringLiteral("GoToSocial"), QStringLiteral("im-user")},
      {QStringLiteral("GoToImage"), QStringLiteral("image-x-generic")},
      {QStringLiteral("author_icon"), QStringLiteral("view-media-artist")},
      {QStringLiteral("LeaveSpot"), QStringLiteral("system-log-out")},
      {QStringLiteral("Settings"), QStringLiteral("configure")},
      {QStringLiteral("history_icon"), QStringLiteral("view-history")},
      {QStringLiteral("home_icon"), QStringLiteral("go-home")},
      {QStringLiteral("scan_icon"), QStringLiteral("camera-photo-symbolic")},
      {QStringLiteral("goToChild"), QStringLiteral("go-down")},
      {QStringLiteral("edit_icon"), QStringLiteral("document-edit")},
      {QStringLiteral("link_icon"), QStringLiteral("insert-link")},
      {QStringLiteral("antenna_icon"), QStringLiteral("network-wireless")},
      {QStringLiteral("qrcode_icon"), QStringLiteral("view-barcode-qr")},
      {QStringLiteral("direction_icon"), QStringLiteral("compass")},
      {QStringLiteral("drive_thru_icon"), QStringLiteral("car")},
      {QStringLiteral("like_icon"), QStringLiteral("face-smile")},
      {QStringLiteral("dislike_icon"), QStringLiteral("face-sad")},
      {QStringLiteral("mic_icon"), QStringLiteral("audio-input-microphone")},
      {QStringLiteral("text_to_speech_icon"), QStringLiteral("text-speak")},
      {QStringLiteral("soundtrack_icon"), QStringLiteral("media-playback-start")},
      {QStringLiteral("avatar_icon"), QStringLiteral("insert-image")},
      {QStringLiteral("picture_placeholder"), QStringLiteral("photo")},
      {QStringLiteral("text_doc_icon"), QStringLiteral("text-plain")},
      {QStringLiteral("icon_icon"), QStringLiteral("image-x-generic")},
      {QStringLiteral("send_to_server_icon"), QStringLiteral("document-send")},
      // The sync states of an own object in the objects list.
      {QStringLiteral("synced_icon"), QStringLiteral("state-ok")},
      {QStringLiteral("to_commit_icon"), QStringLiteral("vcs-locally-modified-unstaged")},
      {QStringLiteral("deleted_icon"), QStringLiteral("emblem-remove")},
      {QStringLiteral("pending_changes_icon"), QStringLiteral("state-sync")},
      {QStringLiteral("delete_icon"), QStringLiteral("edit-delete")},
      {QStringLiteral("activator_icon"), QStringLiteral("crosshairs")},
      {QStringLiteral("muted_icon"), QStringLiteral("player-volume-muted")},
      {QStringLiteral("speaker_icon"), QStringLiteral("player-volume")},
      {QStringLiteral("add_file_icon"), QStringLiteral("document-new")},
      {QStringLiteral("merge_icon"), QStringLiteral("merge")},
      {QStringLiteral("clear_icon"), QStringLiteral("edit-clear-all")},
      {QStringLiteral("search_icon"), QStringLiteral("edit-find")},
      {QStringLiteral("add_user_icon"), QStringLiteral("list-add-user")},
      {QStringLiteral("downloads_icon"), QStringLiteral("download")},
      // Presets are saved choices of content, told apart from the settings' sliders at a glance.
      {QStringLiteral("presets_icon"), QStringLiteral("bookmarks")},
      // The pictures of the object classes, for objects without an avatar of their own.
      // An object of no known class shows where its picture goes, as a card does.
      {QStringLiteral("objectType_undefined"), QStringLiteral("photo")},
      {QStringLiteral("objectType_museum"), QStringLiteral("view-bank")},
      {QStringLiteral("objectType_artGallery"), QStringLiteral("folder-pictures")},
      {QStringLiteral("objectType_book"), QStringLiteral("folder-book")},
      {QStringLiteral("objectType_exhibition"), QStringLiteral("x-office-presentation")},
      {QStringLiteral("objectType_building"), QStringLiteral("go-home")},
      {QStringLiteral("objectType_concept"), QStringLiteral("applications-education")},
      {QStringLiteral("objectType_team"), QStringLiteral("system-users")},
      {QStringLiteral("objectType_person"), QStringLiteral("user-identity")},
      {QStringLiteral("objectType_project"), QStringLiteral("project-development")},
      {QStringLiteral("objectType_painting"), QStringLiteral("draw-brush")},
      {QStringLiteral("objectType_photo"), QStringLiteral("camera-photo")},
      {QStringLiteral("objectType_illustration"), QStringLiteral("x-office-drawing")},
      {QStringLiteral("objectType_sculpture"), QStringLiteral("draw-freehand")},
      {QStringLiteral("objectType_relief"), QStringLiteral("draw-polygon")},
      {QStringLiteral("objectType_architecture"), QStringLiteral("object-columns")},
      {QStringLiteral("objectType_diorama"), QStringLiteral("view-preview")},
      {QStringLiteral("objectType_object3D"), QStringLiteral("draw-cuboid")},
      {QStringLiteral("objectType_distantView"), QStringLiteral("zoom-fit-best")},
      {QStringLiteral("objectType_detail"), QStringLiteral("zoom-in")},
      {QStringLiteral("objectType_locationPlan"), QStringLiteral("map-flat")},
      {QStringLiteral("objectType_logicalGroup"), QStringLiteral("view-group")},
      {QStringLiteral("objectType_place"), QStringLiteral("mark-location")},
  };
  return icons;
}

// The one table from the flag codes of the language flags to the packaged flag files (a country, or a
// region where a language belongs to one). Codes without an entry show the generic flag.
const QHash<QString, QString>& flagFiles() {
  // The left side is the code after Flag_, the right side a file name without its .svg. The two
  // look alike but must not be swapped: sl leads to the file si, while si leads to lk. File names
  // with a leading underscore stand for something other than a country, such as _scotland for gd.
  // The key globe is an entry like the others, so Flag_globe goes through the same lookup.
  static const QHash<QString, QString> files{
      {"ab", "ge"}, {"af", "za"}, {"an", "es"}, {"ar", "sa"}, {"as", "in"}, {"az", "az"}, {"be", "by"},
      {"bg", "bg"}, {"bh", "in"}, {"bn", "bd"}, {"bs", "ba"}, {"ca", "_catalonia"}, {"cs", "cz"},
      {"da", "dk"}, {"de", "de"}, {"el", "gr"}, {"en", "gb"}, {"es", "es"}, {"et", "ee"}, {"fi", "fi"},
      {"fj", "fj"}, {"fo", "fo"}, {"fr", "fr"}, {"ga", "ie"}, {"gd", "_scotland"}, {"gn", "py"},
      {"gu", "in"}, {"hi", "in"}, {"hr", "hr"}, {"ht", "ht"}, {"hu", "hu"}, {"hy", "am"}, {"id", "id"},
      {"is", "is"}, {"it", "it"}, {"ja", "jp"}, {"ka", "ge"}, {"kg", "cd"}, {"ki", "ke"}, {"kl", "gl"},
      {"km", "kh"}, {"kn", "in"}, {"ko", "kr"}, {"ky", "kg"}, {"lb", "lu"}, {"lt", "lt"}, {"lv", "lv"},
      {"mg", "mg"}, {"mh", "mh"}, {"mk", "mk"}, {"ml", "in"}, {"mn", "mn"}, {"mr", "in"}, {"ms", "my"},
      {"mt", "mt"}, {"my", "mm"}, {"na", "nr"}, {"nb", "no"}, {"ne", "np"}, {"ng", "na"}, {"nl", "nl"},
      {"om", "et"}, {"pa", "in"}, {"pl", "pl"}, {"ps", "af"}, {"pt", "pt"}, {"ro", "ro"}, {"ru", "ru"},
      {"rw", "rw"}, {"sa", "in"}, {"sc", "it"}, {"si", "lk"}, {"sk", "sk"}, {"sl", "si"}, {"sm", "ws"},
      {"sn", "zw"}, {"so", "so"}, {"sq", "al"}, {"sr", "rs"}, {"st", "ls"}, {"su", "id"}, {"sv", "se"},
      {"tg", "tj"}, {"th", "th"}, {"tk", "tm"}, {"tl", "ph"}, {"tr", "tr"}, {"uk", "ua"}, {"us", "us"},
      {"uz", "uz"}, {"ve", "za"}, {"vi", "vn"}, {"zh", "cn"}, {"globe", "_united_nations"},
  };
  return files;
}

// A missing or malformed value ends as an invalid colour, which shippedColors takes to mean that
// none is given.
QColor parsedColor(const QJsonValue& value) {
  const QColor color = QColor::fromString(value.toString());
  return color.isValid() ? color : QColor();
}

// If the resource cannot be opened, or its content is not a JSON object, the result is an empty
// table: namedColor then finds nothing and the program goes on. An entry without a usable light
// colour costs only itself, as the loop logs it and moves on.
QHash<QString, AssetCatalog::ColorPair> shippedColors() {
  QFile file(namedColorsResource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
  QHash<QString, AssetCatalog::ColorPair> colors;
  for (auto entry = table.begin(); entry != table.end(); ++entry) {
    // An entry that is no object reads as an empty one, so it has no light value and is skipped
    // below.
    const QJsonObject pair = entry.value().toObject();
    AssetCatalog::ColorPair colorPair{parsedColor(pair.value(QStringLiteral("light"))),
                                      parsedColor(pair.value(QStringLiteral("dark")))};
    // The light colour is required because namedColor falls back to it; a missing dark one is
    // accepted. An entry with only a dark value is therefore left out.
    if (!colorPair.light.isValid()) {
      Log::print(QStringLiteral("Named colour without a light value: ") + Log::outside(entry.key()));
      continue;
    }
    colors.insert(entry.key(), colorPair);
  }
  return colors;
}

}  // namespace

const QString AssetCatalog::iconThemeName = QStringLiteral("breeze");

std::shared_ptr<AssetCatalog> AssetCatalog::shared() {
  return SharedInstance<AssetCatalog>::get([] { return std::make_shared<AssetCatalog>(); });
}

// The colours are loaded here and not again by setFlagsDirectory, which concerns the icons alone.
AssetCatalog::AssetCatalog() : _flagsDirectory(defaultFlagsDirectory), _colors(shippedColors()) {}

// Both settings hold for the whole application, because QIcon keeps them globally and not in this
// object.
void AssetCatalog::useIconTheme() {
  // Without a desktop (offscreen, a bare window manager) Qt searches no system folder for themes.
  QStringList paths = QIcon::themeSearchPaths();
  // Gives the existing icons folders under the data locations, for example /usr/share/icons. They
  // go after the paths Qt already has, so those are searched first, and the check below keeps a
  // second call from adding them twice.
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                 QStandardPaths::LocateDirectory)) {
    if (!paths.contains(folder)) paths.append(folder);
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(iconThemeName);
}

// Looks a name up once and answers from the cache afterwards. Empty icons are stored too, so an
// unknown name or a missing flag file is not searched for again until setFlagsDirectory clears the
// cache.
QIcon AssetCatalog::image(const QString& name) {
  const auto loaded = _loaded.constFind(name);
  if (loaded != _loaded.constEnd()) return *loaded;
  const QIcon icon = loadImage(name);
  _loaded.insert(name, icon);
  return icon;
}

// An unknown name gives nullopt, so the caller can tell it from a colour. For a known one the dark
// value is used when it is asked for and present, and the light one otherwise: a pair with light
// #ffffff and no dark value gives #ffffff in both appearances.
std::optional<QColor> AssetCatalog::namedColor(const QString& name, bool dark) const {
  const auto found = _colors.constFind(name);
  if (found == _colors.constEnd()) return std::nullopt;
  return dark && found->dark.isValid() ? found->dark : found->light;
}

void AssetCatalog::setFlagsDirectory(const QString& path) {
  _flagsDirectory = path;
  // Flags cached so far came from the old folder, or were stored as empty because it lacked them.
  // Theme icons are dropped along with them and are loaded again when next asked for.
  _loaded.clear();
}

QIcon AssetCatalog::loadImage(const QString& name) const {
  // The prefix is tested first, so a name that starts with it never reaches the theme table.
  // Flag_en becomes en, and a flag name with an unknown code stays empty instead of trying a theme
  // icon.
  if (name.startsWith(flagPrefix)) return loadFlag(name.mid(flagPrefix.size()));
  const auto themeName = themeIcons().constFind(name);
  if (themeName == themeIcons().constEnd()) return {};
  return QIcon::fromTheme(*themeName);
}

// Goes from the code to a file: en maps to gb, which in the default folder makes
// /usr/share/iso-flags-svg/country-4x3/gb.svg.
QIcon AssetCatalog::loadFlag(const QString& code) const {
  const auto file = flagFiles().constFind(code);
  if (file == flagFiles().constEnd()) return {};
  const QString path = _flagsDirectory + QLatin1Char('/') + *file + QStringLiteral(".svg");
  // QIcon reads its file on demand, so a missing one would not show up here; the check turns it
  // into an empty icon that callers can test for.
  if (!QFileInfo(path).isFile()) return {};
  return QIcon(path);
}
