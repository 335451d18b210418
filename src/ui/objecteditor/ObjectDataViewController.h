#pragma once

#include "core/Observable.h"
#include "platform/media/ScaledPictureCache.h"
#include "ui/objecteditor/ObjectDataTabModel.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/tageditor/TaggableDataTableDataSourceDelegate.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class ImagePicker;
class QTextEdit;
class QToolButton;
class SequencedAlert;
class TaggableData;
class TaggableDataTableDataSource;
class TaggableDataTableView;

// The object editor's first tab: the object's tags in the tag table, its avatar, a summary of what it is and
// where it belongs, and in the editor's top bar the analyser, publishing and reverting.
class ObjectDataViewController : public ObjectEditorTabBase, public Observer, public TaggableDataTableDataSourceDelegate {
 public:
  static inline const QString observerId = QStringLiteral("ObjectDataEditor");
  static inline const QString setAvatarAlertId = QStringLiteral("SetAvatar");
  static inline const QString sendAlertId = QStringLiteral("SendAlert");
  static inline const QString repairAlertId = QStringLiteral("RepairList");
  static inline const QString stringTable = QStringLiteral("ObjectDataView");
  using BarButton = ObjectDataTabModel::BarButton;

  static std::shared_ptr<ObjectDataViewController> create();
  ~ObjectDataViewController() override;

  // The analyser: one row per issue of the object, repairable ones tappable, and a repair of all of them
  // when there are several. A repair looks again, when it runs, whether its issue still stands.
  static std::shared_ptr<SequencedAlert> makeAnalyserAlert(const std::shared_ptr<ObjectLocalData>& object,
                                                           std::function<void()> completion = {});

  void objectDataDidChange() override;
  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;
  void updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& editedData) override;

  void updateBarButtons();
  void editAvatar();
  void sendToServer();
  void revertChanges();
  void showAnalyser();

  const std::vector<BarButton>& shownBarButtons() const { return _shownBarButtons; }
  QToolButton* avatarButton() const { return _avatarButton; }
  QTextEdit* summaryView() const { return _descriptionTextView; }
  TaggableDataTableView* tagTable() const { return _tagTable; }
  const std::shared_ptr<TaggableDataTableDataSource>& taggableDataSource() const { return _taggableDataSource; }
  ImagePicker* imagePicker() const { return _imagePicker.get(); }
  // The summary's avatar when the object has none (or its picture cannot be shown): the asset's name.
  const QString& fallbackAvatarName() const { return _fallbackAvatarName; }

 protected:
  ObjectDataViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  ObjectDataTabModel model() const { return ObjectDataTabModel(objectData()); }
  // The object, or a placeholder stored nowhere, so that the table and summary always have something to show.
  std::shared_ptr<ObjectLocalData> shownObject() const;
  void setupEditor();
  bool isSelectedTab() const;
  std::shared_ptr<SequencedAlert> makeAvatarMenu();
  void applyAvatarImage(const QImage& picture);
  void updateAvatar(const ObjectLocalData& object);
  void showAvatar(const QImage& picture, const QString& fallback);
  void publishConfirmed(const QString& comment);
  void revertConfirmed();
  BarButtonItem barButtonItem(BarButton button);
  std::shared_ptr<Observer> selfAsObserver();

  QPointer<QToolButton> _avatarButton;
  QPointer<QTextEdit> _descriptionTextView;
  QPointer<TaggableDataTableView> _tagTable;
  std::shared_ptr<TaggableDataTableDataSource> _taggableDataSource;
  std::unique_ptr<ImagePicker> _imagePicker;
  mutable std::shared_ptr<ObjectLocalData> _placeholder;
  std::vector<BarButton> _shownBarButtons;
  QString _fallbackAvatarName;
  ScaledPictureCache::Request _avatarRequest;
};
