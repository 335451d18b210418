#pragma once

#include "ui/preview/PreviewSectionCellBase.h"

#include <memory>
#include <optional>

class CollectionView;
class ExternalLinkObjectDataSource;

// The presented object's web links that suit the current language, as centred tiles; of several links with
// the same key only the first. A tile hands its media id to the section's handler.
class ObjectExternalLinkCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  explicit ObjectExternalLinkCell(QWidget* parent = nullptr);
  ~ObjectExternalLinkCell() override;

  void updateLinks();

  CollectionView& collectionView() const { return *_collectionView; }
  ExternalLinkObjectDataSource* datasource() const { return _datasource.get(); }
  const std::optional<QString>& displayedLangId() const { return _displayedLangId; }
  // How often the tiles were shown anew.
  int reloadCount() const { return _reloadCount; }

  void prepareForReuse() override;

 protected:
  void setUpSubviews() override;
  void setupCell() override { updateLinks(); }
  void modelChanged() override;
  void sectionChanged() override { updateLinks(); }
  void settingsChanged() override { updateLinks(); }

 private:
  void useTagsLayout();

  CollectionView* _collectionView;
  std::unique_ptr<ExternalLinkObjectDataSource> _datasource;
  std::optional<QString> _displayedLangId;
  int _reloadCount = 0;
};
