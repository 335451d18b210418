#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>

class QLabel;

// A language choice in a custom alert: the language's flag before its name.
class LanguageSelectionAlertRowView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize flagSize{32, 24};

  explicit LanguageSelectionAlertRowView(QWidget* parent = nullptr);

  // An absent text clears the name.
  void configure(const QIcon& image, const std::optional<QString>& text);

  QLabel* flagImageView() const { return _flagImageView; }
  QLabel* descriptionLabel() const { return _descriptionLabel; }

 private:
  QLabel* _flagImageView;
  QLabel* _descriptionLabel;
};
