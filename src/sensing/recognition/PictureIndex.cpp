#include "sensing/recognition/PictureIndex.h"

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Each table hashes a descriptor on some of its 486 bits, and a search looks into the bucket of the descriptor's key
// and those of every key one bit away: a true match differs in few enough bits to share a bucket in some table. More
// tables find more true matches. The keys grow with the store, a bit for every doubling, so that a bucket holds about
// as many unrelated descriptors, and a search costs about as much, in a museum of any size.
constexpr int tableCount = 12;
constexpr int shortestKey = 12;
constexpr int longestKey = 20;
constexpr int descriptorBits = 486;
// A bucket this full holds look-alike descriptors (plain surfaces, repeated strokes) of many pictures: they would cost
// most of the search and vote for nothing in particular.
constexpr std::uint32_t crowdedBucket = 32;
// A neighbour in another picture at least this near, relative to the nearest, is the same detail there.
constexpr double sharedDetailRatio = 0.7;

// The nearest descriptor found so far in each of the nearest pictures, nearest first. Held in place: it lives for one
// frame descriptor's search, and most of its offers are turned away at the first comparisons. One beyond a match's reach
// would vote for nothing.
class NearestPictures {
 public:
  void offer(int row, int distance, const std::vector<int>& firstRows) {
    if (distance > MatchFilter::maximumDistance) return;
    if (_count == _found.size() && !isBefore(row, distance, _found[_count - 1])) return;
    const int picture = int(std::upper_bound(firstRows.begin(), firstRows.end(), row) - firstRows.begin()) - 1;
    std::size_t at = 0;
    while (at < _count && _found[at].picture != picture) ++at;
    if (at < _count && !isBefore(row, distance, _found[at])) return;
    // The picture's earlier entry, or else the farthest, makes room.
    if (at == _count && _count < _found.size()) ++_count;
    at = std::min(at, _count - 1);
    for (; at > 0 && isBefore(row, distance, _found[at - 1]); --at) _found[at] = _found[at - 1];
    _found[at] = {row, distance, picture};
  }

  MatchFilter::Neighbours neighbours(const std::vector<int>& firstRows) const {
    MatchFilter::Neighbours neighbours;
    neighbours.reserve(_count);
    for (std::size_t i = 0; i < _count; ++i) {
      const Found& found = _found[i];
      neighbours.push_back({found.picture, found.row - firstRows[std::size_t(found.picture)], double(found.distance)});
    }
    return neighbours;
  }

 private:
  struct Found {
    int row;
    int distance;
    int picture;
  };
  static bool isBefore(int row, int distance, const Found& found) {
    return distance < found.distance || (distance == found.distance && row < found.row);
  }

  std::array<Found, PictureIndex::neighbourPictures> _found{};
  std::size_t _count = 0;
};

}  // namespace

PictureIndex::PictureIndex(ModelImageDetector::PictureModels models) {
  std::vector<cv::Mat> parts;
  int rows = 0;
  for (auto& [key, model] : models) {
    if (model.matcherIndex >= 0) {
      _firstRows.push_back(rows);
      rows += model.descriptors.rows;
      parts.push_back(model.descriptors);
    }
    Entry entry{QString::fromUtf8(key), std::move(model)};
    // Only the merged copy below is searched; the store keeps the model's own descriptors.
    entry.model.descriptors.release();
    _entries.push_back(std::move(entry));
  }
  if (rows == 0) return;
  cv::vconcat(parts, _descriptors);
  if (_descriptors.type() != CV_8UC1 || _descriptors.cols * 8 < descriptorBits)
    CV_Error(cv::Error::StsBadArg, "descriptors are not binary descriptors of 486 bits");
  buildTables();
}

// The bits are drawn the same for every index, so that a store searches the same way in every run.
void PictureIndex::buildTables() {
  cv::RNG rng(0x5EED);
  const auto rows = std::uint32_t(_descriptors.rows);
  int keyBits = shortestKey;
  while (keyBits < longestKey && (std::uint32_t(1) << keyBits) < 2 * rows) ++keyBits;
  for (int t = 0; t < tableCount; ++t) {
    Table table;
    std::vector<int> all(descriptorBits);
    for (int bit = 0; bit < descriptorBits; ++bit) all[std::size_t(bit)] = bit;
    for (int i = 0; i < keyBits; ++i) std::swap(all[std::size_t(i)], all[std::size_t(rng.uniform(i, descriptorBits))]);
    table.bits.assign(all.begin(), all.begin() + keyBits);
    std::vector<std::uint32_t> keys(rows);
    table.starts.assign((std::size_t(1) << keyBits) + 1, 0);
    for (std::uint32_t row = 0; row < rows; ++row) {
      keys[row] = keyOf(table, _descriptors.ptr(int(row)));
      ++table.starts[keys[row] + 1];
    }
    for (std::size_t key = 1; key < table.starts.size(); ++key) table.starts[key] += table.starts[key - 1];
    table.rows.resize(rows);
    std::vector<std::uint32_t> next(table.starts.begin(), table.starts.end() - 1);
    for (std::uint32_t row = 0; row < rows; ++row) table.rows[next[keys[row]]++] = row;
    _tables.push_back(std::move(table));
  }
}

std::uint32_t PictureIndex::keyOf(const Table& table, const uchar* descriptor) const {
  std::uint32_t key = 0;
  for (const int bit : table.bits) key = (key << 1) | std::uint32_t((descriptor[bit >> 3] >> (bit & 7)) & 1);
  return key;
}

std::vector<MatchFilter::Neighbours> PictureIndex::neighbours(const cv::Mat& frameDescriptors, int parts) const {
  std::vector<MatchFilter::Neighbours> found(std::size_t(frameDescriptors.rows));
  if (_tables.empty() || frameDescriptors.empty()) return found;
  if (frameDescriptors.type() != CV_8UC1 || frameDescriptors.cols != _descriptors.cols)
    CV_Error(cv::Error::StsBadArg, "frame descriptors of another kind than the pictures'");
  const cv::Range all(0, frameDescriptors.rows);
  if (parts <= 1) {
    search(frameDescriptors, all, found);
  } else {
    cv::parallel_for_(all, [&](const cv::Range& rows) { search(frameDescriptors, rows, found); }, parts);
  }
  return found;
}

// Each slice writes only its own rows of `found`. A row met again in another table is measured again, which costs
// less than remembering every row met. Pictures that carry the same detail (a series, a copy) each keep their nearest,
// so that the picture shown is among them though a few others share the detail with it.
void PictureIndex::search(const cv::Mat& queries, cv::Range rows, std::vector<MatchFilter::Neighbours>& found) const {
  const int bytes = _descriptors.cols;
  for (int query = rows.start; query < rows.end; ++query) {
    const uchar* descriptor = queries.ptr(query);
    NearestPictures nearest;
    for (const Table& table : _tables) {
      const std::uint32_t key = keyOf(table, descriptor);
      for (int flipped = -1; flipped < int(table.bits.size()); ++flipped) {
        const std::uint32_t probe = flipped < 0 ? key : key ^ (std::uint32_t(1) << flipped);
        const std::uint32_t begin = table.starts[probe];
        const std::uint32_t end = table.starts[probe + 1];
        if (end - begin > crowdedBucket) continue;
        for (std::uint32_t at = begin; at < end; ++at) {
          const auto row = int(table.rows[at]);
          nearest.offer(row, cv::hal::normHamming(descriptor, _descriptors.ptr(row), bytes), _firstRows);
        }
      }
    }
    found[std::size_t(query)] = nearest.neighbours(_firstRows);
  }
}

std::vector<PictureIndex::Vote> PictureIndex::votedPictures(const std::vector<MatchFilter::Neighbours>& neighbours,
                                                             int count) {
  std::map<int, std::vector<int>> rowsByPicture;
  for (std::size_t row = 0; row < neighbours.size(); ++row) {
    const MatchFilter::Neighbours& found = neighbours[row];
    if (found.empty() || found[0].distance > MatchFilter::maximumDistance) continue;
    // Pictures that share a detail (a series, a copy, the same label) all have it nearly as near: the ratio test over
    // every picture would drop it for all of them, so it supports each, and each picture's own match decides.
    for (auto neighbour = found.begin(); neighbour != found.end(); ++neighbour) {
      const double distance = neighbour->distance;
      if (distance > MatchFilter::maximumDistance || found[0].distance < sharedDetailRatio * distance) break;
      const auto samePicture = [&](const MatchFilter::Neighbour& other) {
        return other.imageIndex == neighbour->imageIndex;
      };
      if (std::none_of(found.begin(), neighbour, samePicture)) rowsByPicture[neighbour->imageIndex].push_back(int(row));
    }
  }
  std::vector<Vote> votes;
  for (auto& [picture, rows] : rowsByPicture) {
    if (int(rows.size()) >= minimumVotes) votes.push_back({picture, std::move(rows)});
  }
  std::stable_sort(votes.begin(), votes.end(),
                   [](const Vote& a, const Vote& b) { return a.frameRows.size() > b.frameRows.size(); });
  if (int(votes.size()) > count) votes.resize(std::size_t(count));
  return votes;
}

std::vector<MatchFilter::Neighbours> PictureIndex::pictureNeighbours(const cv::Mat& frameDescriptors,
                                                                     const Vote& vote) const {
  std::vector<MatchFilter::Neighbours> found(vote.frameRows.size());
  const auto position = std::size_t(vote.matcherIndex);
  if (vote.frameRows.empty() || position >= _firstRows.size()) return found;
  const int first = _firstRows[position];
  const int end = position + 1 < _firstRows.size() ? _firstRows[position + 1] : _descriptors.rows;
  const int nearestCount = std::min(2, end - first);
  cv::Mat voters(int(vote.frameRows.size()), frameDescriptors.cols, frameDescriptors.type());
  for (std::size_t i = 0; i < vote.frameRows.size(); ++i) frameDescriptors.row(vote.frameRows[i]).copyTo(voters.row(int(i)));
  cv::Mat distances;
  cv::Mat rows;
  cv::batchDistance(voters, _descriptors.rowRange(first, end), distances, CV_32S, rows, cv::NORM_HAMMING, nearestCount);
  for (int voter = 0; voter < voters.rows; ++voter) {
    for (int k = 0; k < nearestCount; ++k) {
      const int row = rows.at<int>(voter, k);
      if (row >= 0) found[std::size_t(voter)].push_back({vote.matcherIndex, row, double(distances.at<int>(voter, k))});
    }
  }
  return found;
}

