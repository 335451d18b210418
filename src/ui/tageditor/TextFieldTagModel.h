#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TaggableData;

// What a free-text row of the tag table shows and what the end of an edit writes: the items' common value
// or a marker for several values, the longest text the kind of row takes, and which typed texts are kept.
class TextFieldTagModel {
 public:
  enum class TextType { none, description, generalUrl, number, langDependentDescription };

  // The end of an edit: nothing to write, the value to write into every item, or an address that was refused.
  struct EndOfEditing {
    enum class Kind { nothing, write, invalidUrl };
    Kind kind = Kind::nothing;
    std::optional<QString> value;
  };

  TextFieldTagModel();

  void setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId, TextType textType);

  const std::optional<QString>& tagId() const { return _tagId; }
  TextType textType() const { return _textType; }
  // The values differ: the field shows the marker and starts empty once the user edits it.
  bool isMarked() const { return _isMarked; }
  QString text() const { return _text; }
  QString marker() const;
  // In user-perceived characters; none for the kinds without a limit.
  std::optional<int> lengthLimit() const;

  // Whether the edit that replaces a stretch of the current text (its length in UTF-16 code units) by the
  // replacement is taken. Numbers take digits only.
  bool shouldChangeCharacters(const QString& current, int replacedLength, const QString& replacement) const;
  // Only an edited text is written: leaving a field untouched, a marked one among them, erases nothing. An
  // edited empty text removes the value. Numbers are written in plain decimal, codes without blanks at their ends.
  EndOfEditing endEditing(const QString& text, bool wasEdited) const;

  // Web links are opened on other visitors' devices, so only absolute http and https addresses are kept.
  static bool isValidWebAddress(const QString& text);

 private:
  QString writtenForm(const QString& text) const;

  std::optional<QString> _tagId;
  TextType _textType = TextType::none;
  bool _isMarked = false;
  QString _text;
  const QString _multipleValuesText;
  const QString _multipleDescrText;
  const QString _multipleUrlText;
};
