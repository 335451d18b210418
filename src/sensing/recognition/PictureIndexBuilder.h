#pragma once

#include "sensing/recognition/ModelImageDetector.h"
#include "sensing/recognition/PictureIndex.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Builds picture indexes on a thread of its own, so that a frame never waits for an index while an older
// one can still answer it. Only the newest requested state of the store is built: a request supersedes
// one whose build has not begun.
class PictureIndexBuilder {
 public:
  static PictureIndexBuilder& shared();

  PictureIndexBuilder();
  ~PictureIndexBuilder();
  PictureIndexBuilder(const PictureIndexBuilder&) = delete;
  PictureIndexBuilder& operator=(const PictureIndexBuilder&) = delete;

  void request(ModelImageDetector::PictureModels models);
  // The newest finished index; none before the first one, when it has no descriptors, or after a clear.
  std::shared_ptr<const PictureIndex> latest() const;
  // Waits until every build requested so far has finished, then answers the newest index.
  std::shared_ptr<const PictureIndex> awaitLatest();
  // Drops the index and every pending request; a build under way is thrown away when it finishes.
  void clear();

 private:
  void run();
  // Both with the mutex held.
  void retire();
  void freeUnusedRetired(std::unique_lock<std::mutex>& lock);
  // None when the build failed.
  static std::optional<std::shared_ptr<const PictureIndex>> build(ModelImageDetector::PictureModels models);

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::optional<ModelImageDetector::PictureModels> _pending;
  // Requests are numbered; builds of requests up to _cleared are not published.
  std::uint64_t _requested = 0;
  std::uint64_t _finished = 0;
  std::uint64_t _cleared = 0;
  std::shared_ptr<const PictureIndex> _latest;
  // Replaced indexes, freed here once no frame searches them any more.
  std::vector<std::shared_ptr<const PictureIndex>> _retired;
  bool _stopping = false;
  std::thread _worker;
};
