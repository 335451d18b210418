/*
 * Shows a map icon beside a wrapping text that holds either a place name or a hint.
 */
#include "ui/tageditor/LocationCell.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"

#include <QHBoxLayout>
#include <QLabel>

LocationCell::LocationCell(QWidget* parent) : BaseTableViewCell(parent), _detailTextLabel(new QLabel) {
  // Plain text keeps a name containing markup characters from being rendered as rich text.
  _detailTextLabel->setTextFormat(Qt::PlainText);
  _detailTextLabel->setWordWrap(true);
  auto* icon = new QLabel;
  icon->setPixmap(AssetCatalog::shared()->image(QStringLiteral("map_icon")).pixmap(QSize(22, 22)));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSpacing(12);
  layout->addWidget(icon);
  layout->addWidget(_detailTextLabel, 1);
  setMinimumHeight(44);
  setCursor(Qt::PointingHandCursor);
}

void LocationCell::setLocationName(const QString& name) {
  const bool empty = name.isEmpty();
  _detailTextLabel->setText(empty ? localizedString(QStringLiteral("locationCellHint"), QStringLiteral("TaggableData"))
                                  : name);
  // The role is set on every call, because the row may have shown the other kind of text before.
  _detailTextLabel->setForegroundRole(empty ? QPalette::PlaceholderText : QPalette::WindowText);
  // Read back from the label, so the hint is spoken too when there is no name.
  setAccessibleName(_detailTextLabel->text());
}
