#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "ui/preview/PreviewSectionCellBase.h"

#include <QStringList>

#include <optional>

class DownloadsListener;
class PageIndicator;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

// The first section of the preview: the object's pictures as a paged strip with page dots, the two title
// lines of the picture in view over a dark gradient, and a button that opens a web link or related object
// shown as a picture. A spoken text that names a picture of its own shows that picture alone; text mode
// shows the alternative text in place of the pictures. Only the pages in sight and their neighbours have a view, and
// their pictures come from the shared cache at the size shown, decoded off the main thread: an object with many
// photos costs what a few pages cost.
class ObjectAvatarsCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  explicit ObjectAvatarsCell(QWidget* parent = nullptr);
  ~ObjectAvatarsCell() override;

  // The picture alone when one is shown, else the page in view; none without pages.
  std::optional<QString> currentMediaId() const;
  // Hands the media id in view to the section's handler, which opens the entry.
  virtual void openCurrentMedia();
  // Shows the page, as a tap on the page dots does.
  void showPage(int page, bool animated);

  void updatePages();
  void updateFocusedAvatar();
  void updateAltText();

  const QStringList& pageMediaIds() const { return _pageMediaIds; }
  const std::optional<QString>& displayedFocusedMediaId() const { return _displayedFocusedMediaId; }
  const std::optional<QString>& displayedLangId() const { return _displayedLangId; }
  QScrollArea* scrollView() const { return _scrollView; }
  QLabel* focusedAvatarView() const { return _focusedAvatarView; }
  PageIndicator* pageControl() const { return _pageControl; }
  QLabel* majorLabel() const { return _majorLabel; }
  QLabel* minorLabel() const { return _minorLabel; }
  QPushButton* playButton() const { return _playButton; }
  QTextEdit* altTextView() const { return _altTextView; }
  QWidget* avatarView() const { return _avatarView; }
  const QString& cellId() const { return _cellId; }

  void prepareForReuse() override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void setUpSubviews() override;
  void setupCell() override { refresh(); }
  void modelChanged() override;
  void sectionChanged() override { refresh(); }
  void settingsChanged() override { refresh(); }
  void resizeEvent(QResizeEvent* event) override;
  // A horizontal drag over the strip pages, as a swipe does on the phone.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    std::optional<ScaledPictureCache::Source> picture;
    bool isDownloading = false;
    QLabel* view = nullptr;
    QSize requestedSize;
    ScaledPictureCache::Request request;
  };

  void refresh();
  void updateLabels();
  void updatePlayButton();
  void scrollViewDidScroll();
  void placePages();
  void fillPagesInSight();
  void showPageView(int index);
  void releasePage(Page& page);
  void clearPages();
  void requestFocusedAvatar();
  void showFocusedAvatar(const std::optional<QString>& mediaId, const QImage& picture);
  QSize pageSize() const;
  int pageWidth() const;
  int pageHeight() const;

  QScrollArea* _scrollView;
  QWidget* _strip;
  QLabel* _focusedAvatarView;
  PageIndicator* _pageControl;
  QLabel* _majorLabel;
  QLabel* _minorLabel;
  QWidget* _gradientView;
  QTextEdit* _altTextView;
  QWidget* _avatarView;
  QPushButton* _playButton;
  QStringList _pageMediaIds;
  std::vector<Page> _pages;
  // The picture the current spoken text names: its source while one is wanted, and the size it was asked at.
  std::optional<QString> _focusedMediaId;
  std::optional<ScaledPictureCache::Source> _focusedSource;
  QString _focusedKey;
  QImage _focusedImage;
  ScaledPictureCache::Request _focusedRequest;
  std::optional<QString> _displayedFocusedMediaId;
  std::optional<QString> _displayedLangId;
  std::optional<QPoint> _dragStart;
  int _dragStartPage = 0;
  const QString _cellId;
  std::shared_ptr<DownloadsListener> _downloadsListener;
};
