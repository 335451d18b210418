#include "sensing/recognition/PictureIndexBuilder.h"

#include "platform/app/Log.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

constexpr int backgroundNiceness = 10;
// How soon an index that a frame still searches is looked at again.
constexpr std::chrono::milliseconds retiredRecheck(50);

}  // namespace

PictureIndexBuilder& PictureIndexBuilder::shared() {
  static PictureIndexBuilder builder;
  return builder;
}

PictureIndexBuilder::PictureIndexBuilder() {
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
    retire();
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
    if (_retired.empty()) {
      _changed.wait(lock, [this] { return _stopping || _pending || !_retired.empty(); });
    } else {
      _changed.wait_for(lock, retiredRecheck, [this] { return _stopping || _pending.has_value(); });
    }
    if (_stopping) return;
    freeUnusedRetired(lock);
    if (!_pending) continue;
    ModelImageDetector::PictureModels models = std::move(*_pending);
    _pending.reset();
    const std::uint64_t number = _requested;
    lock.unlock();
    auto index = build(std::move(models));
    lock.lock();
    if (number > _cleared) {
      // A failed build leaves the previous index answering.
      if (index) {
        retire();
        _latest = *index;
      }
      _finished = std::max(_finished, number);
    }
    _changed.notify_all();
  }
}

// Taking a large index apart takes a while, which no frame should spend: the frame that last searched an
// index would otherwise free it.
void PictureIndexBuilder::retire() {
  if (_latest) _retired.push_back(std::move(_latest));
}

void PictureIndexBuilder::freeUnusedRetired(std::unique_lock<std::mutex>& lock) {
  std::vector<std::shared_ptr<const PictureIndex>> unused;
  // No new frame can take a retired index, so one held only here stays unused.
  for (auto index = _retired.begin(); index != _retired.end();) {
    if (index->use_count() > 1) {
      ++index;
      continue;
    }
    unused.push_back(std::move(*index));
    index = _retired.erase(index);
  }
  if (unused.empty()) return;
  lock.unlock();
  unused.clear();
  lock.lock();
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
