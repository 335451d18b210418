/*
 * Draws a parent row as a white icon and title over a dark band, pushed right by its place in the
 * list. The constructor builds the layout once; configure then sets the title and derives the left
 * margin from the row, and prepareForReuse takes both back.
 */
#include "ui/preview/ParentObjectTableViewCell.h"

#include "platform/ui/AssetCatalog.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

const QColor bandColor(2, 72, 70);

}  // namespace

ParentObjectTableViewCell::ParentObjectTableViewCell(QWidget* parent)
    : BaseGenericTableViewCell(parent), _titleLabel(new QLabel), _iconView(new QLabel) {
  setShowsSeparator(false);
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setWordWrap(true);
  _titleLabel->setForegroundRole(QPalette::WindowText);
  QPalette palette = _titleLabel->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  _titleLabel->setPalette(palette);
  _titleLabel->setFont(TypeScale::font(16));
  _iconView->setFixedSize(60, 35);
  _iconView->setAlignment(Qt::AlignCenter);
  _iconView->setPixmap(
      TemplateImage::tinted(AssetCatalog::shared()->image(QStringLiteral("goToParent")), QSize(28, 28), Qt::white));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(baseIndent, 7, 20, 7);
  layout->setSpacing(20);
  layout->addWidget(_iconView);
  layout->addWidget(_titleLabel, 1);
}

void ParentObjectTableViewCell::configure(const ParentItemViewModel& viewModel) {
  _titleLabel->setText(viewModel.title);
  // Row 0 gives 20, row 1 gives 20 * 2 * 2 = 80 and row 2 gives 120; a cell without an index path
  // counts as row 0.
  setIndent(indentForRow(indexPath() ? indexPath()->row : 0));
}

void ParentObjectTableViewCell::prepareForReuse() {
  _titleLabel->clear();
  setIndent(baseIndent);
}

void ParentObjectTableViewCell::setIndent(int indent) {
  _indent = indent;
  QMargins margins = layout()->contentsMargins();
  margins.setLeft(indent);
  layout()->setContentsMargins(margins);
}

void ParentObjectTableViewCell::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The band leaves 2 pixels free above and below, so two rows that touch show a gap of 4.
  painter.fillRect(rect().adjusted(0, 2, 0, -2), bandColor);
  BaseGenericTableViewCell::paintEvent(event);
}
