/*
 * Shows a section title and, when a tag is set, a reset button that is visible while some item has
 * a non-empty value for it. setSection stores the tag and the items without watching them;
 * observeEditedData must follow to register the observer and work out the button's state. A press
 * hands an empty optional to the write handler and leaves the items alone. The button is updated
 * when a changed item notifies the observer.
 */
#include "ui/tageditor/DataEditorHeaderView.h"

#include "core/Localization.h"
#include "core/Observable.h"
#include "model/TaggableData.h"
#include "platform/ui/GlobalColor.h"
#include "ui/tageditor/ObserverRegistration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

// Told on the main queue of every change of an item; the header may be gone by then.
class DataEditorHeaderView::ItemsObserver : public Observer {
 public:
  explicit ItemsObserver(DataEditorHeaderView* header) : _header(header) {}
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override {
    if (_header) _header->updateClearButton();
  }

 private:
  // Turns null when the header is destroyed, which is what the check above relies on.
  QPointer<DataEditorHeaderView> _header;
};

DataEditorHeaderView::DataEditorHeaderView(QWidget* parent)
    : ReusableView(parent),
      _titleLabel(new QLabel),
      _clearButton(new QPushButton(localizedString(QStringLiteral("reset"), QStringLiteral("Filter")))),
      _observer(std::make_shared<ItemsObserver>(this)) {
  setAutoFillBackground(true);
  QPalette shade = palette();
  shade.setColor(QPalette::Window, GlobalColor::lightBackgroundColor());
  setPalette(shade);
  // Keeps a title that contains markup characters from being rendered as rich text.
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setForegroundRole(QPalette::PlaceholderText);
  _clearButton->setFlat(true);
  _clearButton->setMinimumHeight(36);
  _clearButton->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 8, 2);
  layout->addWidget(_titleLabel, 1, Qt::AlignBottom);
  layout->addWidget(_clearButton, 0, Qt::AlignBottom);
  setMinimumHeight(36);
  connect(_clearButton, &QPushButton::clicked, this, &DataEditorHeaderView::clearButtonIsPressed);
}

DataEditorHeaderView::~DataEditorHeaderView() { stopObservingEditedData(); }

void DataEditorHeaderView::setTitle(const QString& title) { _titleLabel->setText(title); }

void DataEditorHeaderView::setSection(std::optional<QString> sectionKey,
                                      std::vector<std::shared_ptr<TaggableData>> editedData) {
  // Has to come before the list is replaced, since it walks the old items; afterwards they could
  // no longer be reached to remove the observer.
  stopObservingEditedData();
  _sectionKey = std::move(sectionKey);
  _editedData = std::move(editedData);
}

void DataEditorHeaderView::observeEditedData() {
  for (const auto& item : _editedData) item->addObserver(observerId, _observer);
  updateClearButton();
}

void DataEditorHeaderView::updateClearButton() {
  // Values of none, an empty text and "b" show the button because of the third; the first two
  // alone leave it hidden, as does a missing key.
  const bool anyValue = _sectionKey && std::any_of(_editedData.begin(), _editedData.end(), [this](const auto& item) {
                          const auto value = item->tagValue(*_sectionKey);
                          return value && !value->isEmpty();
                        });
  _clearButton->setVisible(anyValue);
}

void DataEditorHeaderView::clearButtonIsPressed() {
  if (!_sectionKey || !_writeHandler) return;
  _writeHandler(std::nullopt);
}

void DataEditorHeaderView::prepareForReuse() {
  // Setting an empty section also ends the watching of the old items. It does not refresh the
  // button, so that is hidden separately below.
  setSection(std::nullopt, {});
  _writeHandler = nullptr;
  _clearButton->hide();
}

void DataEditorHeaderView::stopObservingEditedData() {
  // Headers share one id, so the observer is passed as well to tell this header's registration
  // from that of another header on the same item.
  for (const auto& item : _editedData) ObserverRegistration::removeIfHeldBy(*item, observerId, _observer.get());
}
