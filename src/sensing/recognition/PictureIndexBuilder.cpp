#include "sensing/recognition/PictureIndexBuilder.h"

#include "platform/app/Log.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace {

constexpr int backgroundNiceness = 10;

}  // namespace

PictureIndexBuilder& PictureIndexBuilder::shared() {
  static PictureIndexBuilder builder;
  return builder;
}

PictureIndexBuilder::PictureIndexBuilder() {
  PictureIndex::prepareParameters();
  _worker = std::thread([this] { run(); });
}

PictureIndexBuilder::~PictureIndexBuilder() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _changed.notify_all();
  _worker.join();
}

void PictureIndexBuilder::request(ModelImageDetector::PictureModels models) {
  {
    std::lock_guard lock(_mutex);
    _pending = std::move(models);
    ++_requested;
  }
  _changed.notify_all();
}

std::shared_ptr<const PictureIndex> PictureIndexBuilder::latest() const {
  std::lock_guard lock(_mutex);
  return _latest;
}

std::shared_ptr<const PictureIndex> PictureIndexBuilder::awaitLatest() {
  std::unique_lock lock(_mutex);
  const std::uint64_t target = _requested;
  _changed.wait(lock, [&] { return _finished >= target; });
  return _latest;
}

void PictureIndexBuilder::clear() {
  {
    std::lock_guard lock(_mutex);
    _pending.reset();
    _latest.reset();
    _cleared = _requested;
    _finished = _requested;
  }
  _changed.notify_all();
}

void PictureIndexBuilder::run() {
  // Frames come first: the build takes what the searching threads leave over. Linux keeps nice values per
  // thread, so only this one is lowered.
  setpriority(PRIO_PROCESS, id_t(gettid()), backgroundNiceness);
  std::unique_lock lock(_mutex);
  while (true) {
    _changed.wait(lock, [this] { return _stopping || _pending; });
    if (_stopping) return;
    ModelImageDetector::PictureModels models = std::move(*_pending);
    _pending.reset();
    const std::uint64_t number = _requested;
    lock.unlock();
    auto index = build(std::move(models));
    lock.lock();
    if (number > _cleared) {
      // A failed build leaves the previous index answering.
      if (index) _latest = *index;
      _finished = std::max(_finished, number);
    }
    _changed.notify_all();
  }
}

std::optional<std::shared_ptr<const PictureIndex>> PictureIndexBuilder::build(
    ModelImageDetector::PictureModels models) {
  try {
    auto index = std::make_shared<const PictureIndex>(std::move(models));
    // Nothing to search without descriptors: frames answer none without one.
    if (!index->hasDescriptors()) return nullptr;
    return index;
  } catch (const std::exception& error) {
    Log::print(QStringLiteral("Picture index could not be built: %1").arg(QString::fromUtf8(error.what()).simplified()));
    return std::nullopt;
  }
}
