#pragma once

#include "platform/ui/ReusableView.h"

#include <QString>

#include <optional>

class QLabel;

// The band above a section of the home preview: a centred title on a light grey, or only space.
class PreviewSectionHeader : public ReusableView {
  Q_OBJECT

 public:
  static QString identifier() { return QStringLiteral("PreviewSectionHeader"); }

  explicit PreviewSectionHeader(QWidget* parent = nullptr);

  void setTitle(const std::optional<QString>& title, int height);
  QLabel* titleLabel() const { return _titleLabel; }

 private:
  QLabel* _titleLabel;
};
