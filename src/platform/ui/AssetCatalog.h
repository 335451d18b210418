#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

// Where the kit finds the images and named colours that screens ask for by their asset names. Icons come
// from the desktop icon theme the application sets (so they do not depend on the user's desktop), flags
// from the packaged country flags, named colours from the colour table shipped with the application.
class AssetCatalog {
 public:
  static std::shared_ptr<AssetCatalog> shared();
  AssetCatalog();

  // The theme the application's icons come from; set once at launch.
  static const QString iconThemeName;
  static void useIconTheme();

  // The image of an asset name: an icon, "Flag_" followed by a flag code, or nothing (a null icon) for a
  // name the catalogue does not hold. Each image is loaded once.
  QIcon image(const QString& name);
  // The colour of a name in the current appearance, or none when the catalogue has no such colour.
  std::optional<QColor> namedColor(const QString& name, bool dark) const;

  // Tests point the catalogue at other flags and colours.
  void setFlagsDirectory(const QString& path);
  struct ColorPair {
    QColor light;
    QColor dark;
  };
  void setNamedColors(QHash<QString, ColorPair> colors) { _colors = std::move(colors); }

 private:
  QIcon loadImage(const QString& name) const;
  QIcon loadFlag(const QString& code) const;

  QString _flagsDirectory;
  QHash<QString, ColorPair> _colors;
  QHash<QString, QIcon> _loaded;
};
