#pragma once

#include "ui/preview/AttributedText.h"
#include "ui/preview/PreviewSectionCellBase.h"

#include <optional>

class DownloadsListener;
class FittedTextView;
class MediaEntryData;

// The text documents of the presented object that suit the current language, one after the other: each
// title large and bold, each text smaller and grey. The whole text is shown; the row grows with it.
class ObjectTextCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  explicit ObjectTextCell(QWidget* parent = nullptr);
  ~ObjectTextCell() override;

  // The entry's title and the content of its text file; none when it has neither a title nor a text file id,
  // and only the title while the text file is not there.
  static std::optional<AttributedText> attributedText(const MediaEntryData& entry);
  // The text file's content; none when it is missing, unreadable or empty.
  static std::optional<QString> readTextFile(const QString& textFileId);

  void updateText();

  FittedTextView* textView() const { return _textView; }
  const std::optional<AttributedText>& currentText() const { return _currentText; }
  const std::optional<QString>& displayedLangId() const { return _displayedLangId; }
  const QString& cellId() const { return _cellId; }

  void prepareForReuse() override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void setUpSubviews() override;
  void setupCell() override { updateText(); }
  void modelChanged() override;
  void sectionChanged() override { updateText(); }
  void settingsChanged() override { updateText(); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitTextHeight();

  FittedTextView* _textView;
  std::optional<AttributedText> _currentText;
  std::optional<QString> _displayedLangId;
  const QMargins _textPadding{10, 20, 10, 10};
  const QString _cellId;
  std::shared_ptr<DownloadsListener> _downloadsListener;
};
