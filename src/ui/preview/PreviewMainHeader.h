#pragma once

#include "platform/ui/ReusableView.h"
#include "playback/MainPreviewManager.h"

#include <QString>

#include <memory>

class CustomAlert;
class ObjectLocalData;
class Observer;
class QToolButton;
class SequencedAlert;
class SettingsManager;

// The band at the top of the home preview: the content language with its choice, back to the object
// shown before, the favourite mark of the shown object and its menu (the group's pages, like and
// dislike). It follows the settings and the preview manager by itself. Main thread only.
class PreviewMainHeader : public ReusableView {
  Q_OBJECT

 public:
  enum class Feedback { like, dislike };

  static QString identifier() { return QStringLiteral("PreviewMainHeader"); }
  static inline const QString observerId = QStringLiteral("MainHeader");
  static inline const QString actionMenuAlertId = QStringLiteral("FeedbackAction");
  static inline const QString likeMenuAlertId = QStringLiteral("LikeMenu");
  static inline const QString dislikeMenuAlertId = QStringLiteral("DislikeMenu");
  static constexpr int feedbackRowHeight = 80;

  explicit PreviewMainHeader(QWidget* parent = nullptr);
  ~PreviewMainHeader() override;

  void updateHeader();

  void onBackButtonClicked();
  void onLanguageButtonClicked();
  void onFavoriteActionClicked();
  void onActionButtonClicked() { showActionMenu(); }
  void showActionMenu();

  static std::shared_ptr<CustomAlert> makeActionMenu(const QString& title, const QStringList& contextTexts,
                                                     const std::shared_ptr<ObjectLocalData>& object,
                                                     const MainPreviewManager::SelectedObjectInfo& info);
  static void queueReasonAlert(Feedback feedback, const QString& title, const std::shared_ptr<ObjectLocalData>& object,
                               const MainPreviewManager::SelectedObjectInfo& info);
  static std::shared_ptr<SequencedAlert> makeReasonAlert(Feedback feedback, const QString& title,
                                                         const std::shared_ptr<ObjectLocalData>& object,
                                                         const MainPreviewManager::SelectedObjectInfo& info);

  QToolButton* languageButton() const { return _languageButton; }
  QToolButton* backButton() const { return _backButton; }
  QToolButton* favouriteButton() const { return _favouriteButton; }
  QToolButton* actionButton() const { return _actionButton; }

 private:
  class Relay;

  QToolButton* _backButton;
  QToolButton* _languageButton;
  QToolButton* _favouriteButton;
  QToolButton* _actionButton;
  std::shared_ptr<Observer> _observer;
  // What the header observes; it stops observing these when it goes, even if they were replaced meanwhile.
  std::weak_ptr<SettingsManager> _observedSettings;
  std::weak_ptr<MainPreviewManager> _observedManager;
};
