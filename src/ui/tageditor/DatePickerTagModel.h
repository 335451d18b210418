#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TaggableData;

// A dating text such as "about 1850", "century 5" or "BC 300" split into a prefix word, an era word and the
// value, as a date row shows and edits it; the parts put back together read back unchanged.
class DatePickerTagModel {
 public:
  enum class PrefixSelector { empty, about, century };
  enum class SuffixSelector { empty, BC, AC };
  static constexpr PrefixSelector allPrefixes[] = {PrefixSelector::empty, PrefixSelector::about,
                                                   PrefixSelector::century};
  static constexpr SuffixSelector allSuffixes[] = {SuffixSelector::empty, SuffixSelector::BC, SuffixSelector::AC};
  static QString rawValue(PrefixSelector prefix);
  static QString rawValue(SuffixSelector suffix);
  // The words as the wheel lists them.
  static QString localizedText(PrefixSelector prefix);
  static QString localizedText(SuffixSelector suffix);

  struct DateParts {
    PrefixSelector prefix = PrefixSelector::empty;
    SuffixSelector era = SuffixSelector::empty;
    QString value;
    bool operator==(const DateParts&) const = default;
  };
  static DateParts parse(const QString& text);
  static QString compose(const DateParts& parts);

  DatePickerTagModel();

  void setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId);
  const std::optional<QString>& tagId() const { return _tagId; }
  const QString& multipleSelectionText() const { return _multipleSelectionText; }
  // The items hold different dates: no prefix or era is chosen and the value shows the marker until typed.
  bool differs() const { return _differs; }
  const DateParts& parts() const { return _parts; }
  // The value field's text.
  QString valueText() const { return _differs && !_valueTyped ? _multipleSelectionText : _parts.value; }

  void setPrefix(PrefixSelector prefix) { _parts.prefix = prefix; }
  void setEra(SuffixSelector era) { _parts.era = era; }
  void setValue(QString value);
  // Back to what the items hold.
  void cancel();
  // What Done writes: the composed date once the user changed it, an empty date removing the value. Nothing
  // while several dates are shown and no value was typed, and nothing for a date left as it was, which keeps
  // stored texts that the parts cannot hold (such as "about century 5") as they are.
  std::optional<std::optional<QString>> pendingWrite() const;

 private:
  const QString _multipleSelectionText;
  std::optional<QString> _tagId;
  bool _differs = false;
  bool _valueTyped = false;
  DateParts _stored;
  DateParts _parts;
};
