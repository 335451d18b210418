/*
 * Decides what a free-text row shows, which changes it takes and what is finally written, without
 * touching a widget or the items. setup reads the items' merged value once and keeps only the
 * resulting text and the marker flag. After that shouldChangeCharacters judges single changes and
 * endEditing the whole text, both by the text type given to setup.
 */
#include "ui/tageditor/TextFieldTagModel.h"

#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "platform/ui/TextLength.h"
#include "ui/tageditor/MergedTagValue.h"

#include <QUrl>

#include <algorithm>

namespace {

QString markerText(const char* key) {
  return QStringLiteral("-- ") + localizedString(QString::fromLatin1(key), QStringLiteral("TaggableData")) +
         QStringLiteral(" --");
}

// True for an empty text too, so deleting in a number field passes the digit check.
bool isDigits(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

// The markers are translated once, here, and stay fixed for the life of the model. As const
// members they also rule out assigning one model to another; setup is the way to refill it.
TextFieldTagModel::TextFieldTagModel()
    : _multipleValuesText(markerText("multipleDescriptions")),
      _multipleDescrText(markerText("multipleDescriptions")),
      _multipleUrlText(markerText("multipleUrls")) {}

void TextFieldTagModel::setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
                              TextType textType) {
  _tagId = std::move(tagId);
  _textType = textType;
  // Cleared before the early return, so a row without a tag keeps nothing of the row before it.
  _isMarked = false;
  _text.clear();
  if (!_tagId) return;
  const auto merged = MergedTagValue::firstPresent(items, *_tagId);
  _isMarked = merged.differs;
  // marker() chooses by _textType, which therefore has to be set first. Items without any value
  // give an empty text.
  _text = merged.differs ? marker() : merged.value.value_or(QString());
}

QString TextFieldTagModel::marker() const {
  switch (_textType) {
    case TextType::none: return _multipleValuesText;
    case TextType::generalUrl: return _multipleUrlText;
    default: return _multipleDescrText;
  }
}

std::optional<int> TextFieldTagModel::lengthLimit() const {
  switch (_textType) {
    case TextType::description: return 100;
    case TextType::generalUrl: return 256;
    case TextType::number: return 10;
    default: return std::nullopt;
  }
}

bool TextFieldTagModel::shouldChangeCharacters(const QString& current, int replacedLength,
                                               const QString& replacement) const {
  if (_textType == TextType::number && !isDigits(replacement)) return false;
  const auto limit = lengthLimit();
  if (!limit) return true;
  const int added = TextLength::userPerceived(replacement);
  // A change that shortens the text passes even if the stored text is over the limit; otherwise
  // the user could not cut it down.
  if (added < replacedLength) return true;
  // Example for a number with its limit of 10: with ten digits present, replacing two by three
  // gives 10 + 3 - 2 = 11 and is refused, while two by two gives 10 and is taken.
  return TextLength::userPerceived(current) + added - replacedLength <= *limit;
}

TextFieldTagModel::EndOfEditing TextFieldTagModel::endEditing(const QString& text, bool wasEdited) const {
  using Kind = EndOfEditing::Kind;
  if (!_tagId || !wasEdited) return {};
  if (_textType != TextType::none && _textType != TextType::langDependentDescription && text == marker()) return {};
  const QString written = writtenForm(text);
  // This comes before the address check, so that emptying a link removes it instead of being
  // refused as an invalid address.
  if (written.isEmpty()) return {Kind::write, std::nullopt};
  if (_textType == TextType::generalUrl && !isValidWebAddress(written)) return {Kind::invalidUrl, std::nullopt};
  return {Kind::write, written};
}

// What is written must be what the sensors deliver, since the server compares the texts: sensing reads a beacon's
// number as a plain integer ("007" is 7), and the code reader never delivers blanks or line breaks at a code's ends.
QString TextFieldTagModel::writtenForm(const QString& text) const {
  if (_textType == TextType::number) {
    const auto firstSignificant = std::find_if(text.begin(), text.end(), [](QChar c) { return c != QLatin1Char('0'); });
    // Only zeros, such as "000", become "0". An empty text stays empty, which endEditing takes as
    // removing the value.
    if (firstSignificant == text.end()) return text.isEmpty() ? text : QStringLiteral("0");
    return text.mid(firstSignificant - text.begin());
  }
  // A code of nothing but blanks becomes empty here and so removes the value as well.
  if (_tagId == ActivatorData::foreignCodeKey) return text.trimmed();
  return text;
}

bool TextFieldTagModel::isValidWebAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // A bare host name without a scheme parses as a relative path and leaves the host empty, so it
  // is refused here; an ftp address gets past this line and fails on its scheme.
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
