#pragma once

#include "ui/components/RelatedObjectViewModel.h"
#include "ui/preview/PreviewMediaEntryCellBase.h"

#include <QSet>

#include <vector>

class DownloadsListener;
class ObjectData;

// The objects the presented object relates to (author, style, the preferred previous and next, others), one
// row per relation key, each with its lock state. A row hands its media id to the section's handler.
class RelatedObjectCell : public PreviewMediaEntryCellBase {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 60;

  explicit RelatedObjectCell(QWidget* parent = nullptr);
  ~RelatedObjectCell() override;

  void updateList();

  const QSet<QString>& relatedObjctIds() const { return _relatedObjctIds; }
  const QString& cellId() const { return _cellId; }
  std::vector<RelatedObjectViewModel> rows() const;

 protected:
  void initializeCell() override;
  void setupCell() override { updateList(); }
  void modelChanged() override { updateList(); }
  void sectionChanged() override { updateList(); }
  void settingsChanged() override { updateList(); }

 private:
  QSet<QString> _relatedObjctIds;
  const QString _cellId;
  std::shared_ptr<DownloadsListener> _downloadsListener;
};
