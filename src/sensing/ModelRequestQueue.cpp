/*
 * Keeps waiting requests in an unsorted vector, each with a rank worked out from the last known
 * visitor. Adding ranks one request, a change of visitor ranks all again, and taking searches for
 * the smallest rank. One mutex guards entries, visitor and counter.
 */
#include "sensing/ModelRequestQueue.h"

#include <algorithm>
#include <limits>

void ModelRequestQueue::add(ModelRequest request) {
  std::lock_guard lock(_mutex);
  const std::uint64_t sequence = _nextSequence++;
  // Braced initialisers are evaluated left to right, so the rank is read before the request is
  // moved away.
  _entries.push_back({rankOf(request, sequence), std::move(request)});
}

void ModelRequestQueue::reorder(Visitor visitor) {
  std::lock_guard lock(_mutex);
  _visitor = std::move(visitor);
  // The old sequence number is carried over, so equals keep their order of asking.
  for (Entry& entry : _entries) entry.rank = rankOf(entry.request, std::get<3>(entry.rank));
}

std::optional<ModelRequest> ModelRequestQueue::takeNext() {
  std::lock_guard lock(_mutex);
  if (_entries.empty()) return std::nullopt;
  // A builder takes one request every few hundred milliseconds, and a museum asks for a few thousand at most: a
  // look over all of them costs less than keeping them sorted through every reorder.
  const auto best = std::min_element(_entries.begin(), _entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
  ModelRequest request = std::move(best->request);
  *best = std::move(_entries.back());
  // The last entry has filled the gap; position in the vector means nothing.
  _entries.pop_back();
  return request;
}

bool ModelRequestQueue::isEmpty() const {
  std::lock_guard lock(_mutex);
  return _entries.empty();
}

// Tuples compare from left to right: an acceptance of 0.75 gives 0.25 and beats 0.5 at any
// distance. Without a pose or acquisition, 1 and infinity put the request last among its kind.
ModelRequestQueue::Rank ModelRequestQueue::rankOf(const ModelRequest& request, std::uint64_t sequence) const {
  const auto& focused = _visitor.focusedObjectId;
  const bool isFocused = focused && (request.objectId == *focused || request.parentObjectId == *focused);
  const auto& pose = _visitor.pose;
  double unseen = 1;
  double distance = std::numeric_limits<double>::infinity();
  if (pose && request.acquisition) {
    unseen = 1 - pose->locationAcceptance(*request.acquisition, request.objectLocation);
    const auto& place = request.objectLocation ? request.objectLocation : request.acquisition->deviceLocation;
    if (pose->location && place) distance = place->distanceRange(*pose->location, std::nullopt).value;
  }
  return {isFocused ? 0 : 1, unseen, distance, sequence};
}
