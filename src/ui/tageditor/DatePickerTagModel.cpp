/*
 * Translates between a stored dating text and its parts, and decides what an edit has to write.
 * setup reads the items' common value into _stored and copies it to _parts, which the setters
 * change. pendingWrite compares the two, and cancel copies _stored back.
 */
#include "ui/tageditor/DatePickerTagModel.h"

#include "core/Localization.h"
#include "ui/tageditor/MergedTagValue.h"

namespace {

// Removes the word and the blank after it from the front of the text; answers whether it was there.
bool takeWord(QString& text, const QString& word) {
  // The blank is part of the match, so "about" alone or "century5" stays in the value.
  const QString withBlank = word + QLatin1Char(' ');
  if (!text.startsWith(withBlank)) return false;
  text.remove(0, withBlank.size());
  return true;
}

}  // namespace

// These words are stored in the text and also serve as translation keys; changing one would stop
// parse from recognising dates already stored.
QString DatePickerTagModel::rawValue(PrefixSelector prefix) {
  switch (prefix) {
    case PrefixSelector::about: return QStringLiteral("about");
    case PrefixSelector::century: return QStringLiteral("century");
    case PrefixSelector::empty: break;
  }
  return {};
}

QString DatePickerTagModel::rawValue(SuffixSelector suffix) {
  switch (suffix) {
    case SuffixSelector::BC: return QStringLiteral("BC");
    case SuffixSelector::AC: return QStringLiteral("AC");
    case SuffixSelector::empty: break;
  }
  return {};
}

// No word is no text to translate: a dash stands for it.
QString DatePickerTagModel::localizedText(PrefixSelector prefix) {
  if (prefix == PrefixSelector::empty) return QStringLiteral("\u2013");
  return localizedString(rawValue(prefix), QStringLiteral("TaggableData"));
}

QString DatePickerTagModel::localizedText(SuffixSelector suffix) {
  if (suffix == SuffixSelector::empty) return QStringLiteral("\u2013");
  return localizedString(rawValue(suffix), QStringLiteral("TaggableData"));
}

DatePickerTagModel::DateParts DatePickerTagModel::parse(const QString& text) {
  DateParts parts;
  QString rest = text;
  // The words are tried in a fixed order. "century BC 5" gives century, BC and 5, but "BC about 5"
  // gives BC with the value "about 5", as the prefixes have been tried by then.
  if (takeWord(rest, rawValue(PrefixSelector::about))) parts.prefix = PrefixSelector::about;
  if (takeWord(rest, rawValue(PrefixSelector::century))) parts.prefix = PrefixSelector::century;
  if (takeWord(rest, rawValue(SuffixSelector::BC))) parts.era = SuffixSelector::BC;
  if (takeWord(rest, rawValue(SuffixSelector::AC))) parts.era = SuffixSelector::AC;
  parts.value = rest;
  return parts;
}

QString DatePickerTagModel::compose(const DateParts& parts) {
  QString text;
  // Follows the order parse expects. The blank is added even without a value, so that "about " is
  // read back as a prefix.
  if (parts.prefix != PrefixSelector::empty) text += rawValue(parts.prefix) + QLatin1Char(' ');
  if (parts.era != SuffixSelector::empty) text += rawValue(parts.era) + QLatin1Char(' ');
  return text + parts.value;
}

DatePickerTagModel::DatePickerTagModel()
    : _multipleSelectionText(localizedString(QStringLiteral("multiple"), QStringLiteral("Localizable"))) {}

void DatePickerTagModel::setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId) {
  _tagId = std::move(tagId);
  _differs = false;
  _stored = {};
  if (_tagId) {
    const auto merged = MergedTagValue::sameAsFirst(items, *_tagId);
    // Differing values, like a missing tag, leave the stored parts empty; the flag tells that case
    // from items without a value.
    _differs = merged.differs;
    if (!merged.differs && merged.value) _stored = parse(*merged.value);
  }
  cancel();
}

void DatePickerTagModel::setValue(QString value) {
  _parts.value = std::move(value);
  // Set for an empty text too: while the items differ, typing and then erasing counts as input and
  // leads to the removal of the value.
  _valueTyped = true;
}

void DatePickerTagModel::cancel() {
  _parts = _stored;
  _valueTyped = false;
}

std::optional<std::optional<QString>> DatePickerTagModel::pendingWrite() const {
  // For differing items typing is what counts, since their empty stored parts say nothing about
  // the real values; otherwise the comparison decides.
  if (!_tagId || (_differs && !_valueTyped) || (!_differs && _parts == _stored)) return std::nullopt;
  const QString text = compose(_parts);
  // The empty inner optional is wrapped in a filled outer one and asks for removal; std::nullopt
  // here would mean that nothing is to be written.
  if (text.isEmpty()) return std::optional<QString>();
  return std::optional<QString>(text);
}
