#pragma once

#include "ui/components/BaseTableViewCell.h"
#include "ui/tageditor/TagWriteHandler.h"
#include "ui/tageditor/TextFieldTagModel.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class TextFieldTableViewCellDelegate;

// The tag table's row for free text: the items' common text or a marker for several, a mark in front where
// the row has one (a language's flag). What the user typed is handed on when the field loses the focus.
class TextFieldTagCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit TextFieldTagCell(QWidget* parent = nullptr);

  void setPlaceholder(const std::optional<QString>& placeholder) { _placeholder = placeholder; }
  void setTextPrefix(const std::optional<QString>& prefix) { _textPrefix = prefix; }
  // Hears of a refused web address.
  void setDelegate(std::weak_ptr<TextFieldTableViewCellDelegate> delegate) { _delegate = std::move(delegate); }
  void setWriteHandler(TagWriteHandler handler) { _writeHandler = std::move(handler); }
  void setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
             TextFieldTagModel::TextType textType);
  void prepareForReuse() override;

  const TextFieldTagModel& model() const { return _model; }
  QLabel* iconLabel() const { return _iconLabel; }
  QLineEdit* textField() const { return _textField; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showStoredText();
  void showAsMarker(bool marker);
  void textWasEdited(const QString& text);
  void didEndEditing();

  QLabel* _iconLabel;
  QLineEdit* _textField;
  TextFieldTagModel _model;
  std::weak_ptr<TextFieldTableViewCellDelegate> _delegate;
  TagWriteHandler _writeHandler;
  std::optional<QString> _placeholder;
  std::optional<QString> _textPrefix;
  // The text as last taken, to tell what an edit replaced.
  QString _acceptedText;
  bool _wasEdited = false;
};
