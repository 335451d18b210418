// What the curator waits for in the object editor on an own object with fifty media entries, at phone size:
// opening it (the tab bar and the data tab laid out; the other tabs are made when first shown), and switching to the
// media tab until its rows in sight are filled. Ten of the entries are pictures as the phone camera takes them, so
// that a row that decodes its picture more often than needed shows in the figures. The same opening on an object whose
// own picture is a photo of twelve megapixels.
#include "AuthoringObjects.h"
#include "OffscreenBenchmarks.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

constexpr QSize phoneSize{360, 640};

// Ten pictures, twenty spoken texts of which ten have a soundtrack below them, and ten links.
std::shared_ptr<ObjectLocalData> objectWithFiftyEntries() {
  using Kind = MediaEntryData::MediaType;
  AuthoringObjects::signInCurator();
  const auto object = AuthoringObjects::newObject(QStringLiteral("Harbour crane"));
  for (int index = 0; index < 10; ++index) {
    AuthoringObjects::addEntry(*object, Kind::avatar, AuthoringObjects::writePicture(index), std::nullopt,
                               QStringLiteral("View %1").arg(index));
  }
  for (int index = 0; index < 20; ++index) {
    const auto text = AuthoringObjects::addEntry(
        *object, Kind::speak, std::nullopt,
        AuthoringObjects::writeText(QStringLiteral("The crane lifted cargo for sixty years. Part %1.").arg(index)),
        QStringLiteral("Talk %1").arg(index));
    if (index % 2 == 0) {
      AuthoringObjects::addEntry(*object, Kind::speak, std::nullopt, AuthoringObjects::writeText("Gulls and engines."),
                                 QStringLiteral("Sounds %1").arg(index), text->mediaId());
    }
  }
  for (int index = 0; index < 10; ++index) {
    auto link = AuthoringObjects::addEntry(*object, Kind::webLink, std::nullopt, std::nullopt,
                                           QStringLiteral("Archive %1").arg(index));
    link->setTagValue(MediaEntryData::linkUrlKey, QStringLiteral("https://example.org/archive/%1").arg(index));
  }
  return object;
}

const std::shared_ptr<ObjectLocalData>& editedObject() {
  static const auto object = objectWithFiftyEntries();
  return object;
}

// A new object whose own picture is a photo of twelve megapixels, as a phone takes it, in a file of its own: nothing
// of it has been decoded yet.
std::shared_ptr<ObjectLocalData> photographedObject() {
  static const QByteArray photo = FileStore::jpegData(AuthoringObjects::cameraPicture({4000, 3000}, 7));
  AuthoringObjects::signInCurator();
  auto made = AuthoringObjects::newObject(QStringLiteral("Lighthouse"));
  const QString fileId = AuthoringObjects::newFileId();
  AuthoringObjects::writeOrFail(*MediaEntryData::avatarImageFileURL(fileId), photo);
  const auto entry = AuthoringObjects::addEntry(*made, MediaEntryData::MediaType::avatar, fileId, std::nullopt,
                                                QStringLiteral("Photo"));
  made->setTagValue(ObjectData::avatarMediaIdTag, entry->mediaId());
  return made;
}

struct EditorWindow {
  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<ViewController>());

  EditorWindow() {
    window.setRootViewController(navigation);
    window.resize(phoneSize);
    window.show();
    settleEvents();
  }
  std::shared_ptr<ObjectTabBarController> open(const std::shared_ptr<ObjectLocalData>& object = editedObject()) {
    auto editor = ObjectTabBarController::create(object);
    navigation->pushViewController(editor, false);
    settleEvents();
    return editor;
  }
  void close() {
    navigation->popViewController(false);
    settleEvents();
  }
};

MediaContainerViewController& mediaTab(const ObjectTabBarController& editor) {
  return *std::static_pointer_cast<MediaContainerViewController>(
      editor.viewControllers()[ObjectTabBarController::mediaTab]);
}

void selectTab(ObjectTabBarController& editor, ObjectTabBarController::Tab tab) {
  editor.tabButtons()[tab]->click();
  settleEvents();
}

void openObjectEditor(benchmark::State& state) {
  editedObject();
  EditorWindow screen;
  for (auto _ : state) {
    const auto editor = screen.open();
    state.PauseTiming();
    screen.close();
    state.ResumeTiming();
  }
}
BENCHMARK(openObjectEditor)->Unit(benchmark::kMillisecond);

// The data tab shows the object's picture as an icon: the photo is not decoded whole for it.
void openObjectEditorOnAPhoto(benchmark::State& state) {
  EditorWindow screen;
  for (auto _ : state) {
    state.PauseTiming();
    const auto object = photographedObject();
    state.ResumeTiming();
    const auto editor = screen.open(object);
    state.PauseTiming();
    screen.close();
    state.ResumeTiming();
  }
}
BENCHMARK(openObjectEditorOnAPhoto)->Iterations(10)->Unit(benchmark::kMillisecond);

void switchToMediaTab(benchmark::State& state) {
  editedObject();
  EditorWindow screen;
  const auto editor = screen.open();
  for (auto _ : state) {
    selectTab(*editor, ObjectTabBarController::mediaTab);
    mediaTab(*editor).table()->layoutRows();
    state.PauseTiming();
    selectTab(*editor, ObjectTabBarController::dataTab);
    state.ResumeTiming();
  }
  selectTab(*editor, ObjectTabBarController::mediaTab);
  const TableView& table = *mediaTab(*editor).table();
  state.counters["sections"] = table.numberOfSections();
  state.counters["rows_in_sight"] = double(table.visibleRows().size());
  state.counters["widgets"] = table.widgetCount();
  screen.close();
}
BENCHMARK(switchToMediaTab)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarksInOwnHome(argc, argv); }
