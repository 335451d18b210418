#include "sensing/recognition/PictureIndex.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>

namespace {

constexpr std::size_t neighbourCount = 2;

// The parameters the recogniser has always matched with: a different table count, key size or probe level
// would change which neighbours are found.
const cvflann::IndexParams& indexParams() {
  static const cvflann::LshIndexParams params(20, 20, 2);
  return params;
}

const cvflann::SearchParams& searchParams() {
  static const cvflann::SearchParams params(32, 0.0f, true);
  return params;
}

}  // namespace

void PictureIndex::prepareParameters() {
  indexParams();
  searchParams();
}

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
  const cvflann::Matrix<uchar> data(_descriptors.data, std::size_t(_descriptors.rows), std::size_t(_descriptors.cols));
  _index = std::make_unique<cvflann::LshIndex<HammingDistance>>(data, indexParams());
  _index->buildIndex();
}

std::vector<MatchFilter::Neighbours> PictureIndex::neighbours(const cv::Mat& frameDescriptors, int parts) const {
  std::vector<MatchFilter::Neighbours> found(std::size_t(frameDescriptors.rows));
  if (!_index || frameDescriptors.empty()) return found;
  // Slices are read as plain row ranges.
  const cv::Mat queries = frameDescriptors.isContinuous() ? frameDescriptors : frameDescriptors.clone();
  const cv::Range all(0, queries.rows);
  if (parts <= 1) {
    search(queries, all, found);
  } else {
    cv::parallel_for_(all, [&](const cv::Range& rows) { search(queries, rows, found); }, parts);
  }
  return found;
}

// Each slice writes only its own rows of `found`.
void PictureIndex::search(const cv::Mat& queries, cv::Range rows, std::vector<MatchFilter::Neighbours>& found) const {
  const auto count = std::size_t(rows.size());
  std::vector<int> indices(count * neighbourCount);
  std::vector<int> distances(count * neighbourCount);
  const cvflann::Matrix<uchar> slice(const_cast<uchar*>(queries.ptr(rows.start)), count, std::size_t(queries.cols));
  cvflann::Matrix<int> indexMatrix(indices.data(), count, neighbourCount);
  cvflann::Matrix<int> distanceMatrix(distances.data(), count, neighbourCount);
  _index->knnSearch(slice, indexMatrix, distanceMatrix, int(neighbourCount), searchParams());
  for (std::size_t row = 0; row < count; ++row) {
    MatchFilter::Neighbours& neighbours = found[std::size_t(rows.start) + row];
    for (std::size_t k = 0; k < neighbourCount; ++k) {
      const int index = indices[row * neighbourCount + k];
      // LSH may find fewer neighbours than asked for; the missing ones are marked with -1.
      if (index >= 0) neighbours.push_back(neighbour(index, float(distances[row * neighbourCount + k])));
    }
  }
}

MatchFilter::Neighbour PictureIndex::neighbour(int row, float distance) const {
  const auto next = std::upper_bound(_firstRows.begin(), _firstRows.end(), row);
  const int image = int(next - _firstRows.begin()) - 1;
  return {image, row - _firstRows[std::size_t(image)], double(distance)};
}
