#include "sensing/recognition/PictureIndex.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>

namespace {

constexpr int neighbourCount = 2;

// The parameters the recogniser has always matched with: a different table count, key size or probe level
// would change which neighbours are found.
const cv::flann::LshIndexParams& indexParams() {
  static const cv::flann::LshIndexParams params(20, 20, 2);
  return params;
}

const cv::flann::SearchParams& searchParams() {
  static const cv::flann::SearchParams params(32, 0.0f, true);
  return params;
}

// Hamming distances come as integers; other index kinds would give floats.
float distance(const cv::Mat& distances, int row, int k) {
  return distances.type() == CV_32S ? float(distances.at<int>(row, k)) : distances.at<float>(row, k);
}

}  // namespace

PictureIndex::PictureIndex(const ModelImageDetector::PictureModels& models) {
  std::vector<cv::Mat> parts;
  int rows = 0;
  for (const auto& [key, model] : models) {
    Entry entry{QString::fromUtf8(key), model};
    if (model.matcherIndex >= 0) {
      _firstRows.push_back(rows);
      rows += model.descriptors.rows;
      parts.push_back(model.descriptors);
    }
    // Only the merged copy below is searched; the store keeps the model's own descriptors.
    entry.model.descriptors.release();
    _entries.push_back(std::move(entry));
  }
  if (rows == 0) return;
  cv::vconcat(parts, _descriptors);
  _index = std::make_unique<cv::flann::Index>(_descriptors, indexParams(), cvflann::FLANN_DIST_HAMMING);
}

std::vector<MatchFilter::Neighbours> PictureIndex::neighbours(const cv::Mat& frameDescriptors, int parts) const {
  std::vector<MatchFilter::Neighbours> found(std::size_t(frameDescriptors.rows));
  if (!_index || frameDescriptors.empty()) return found;
  const cv::Range all(0, frameDescriptors.rows);
  if (parts <= 1) {
    search(frameDescriptors, all, found);
  } else {
    cv::parallel_for_(all, [&](const cv::Range& rows) { search(frameDescriptors, rows, found); }, parts);
  }
  return found;
}

// Each slice writes only its own rows of `found`.
void PictureIndex::search(const cv::Mat& frameDescriptors, cv::Range rows,
                          std::vector<MatchFilter::Neighbours>& found) const {
  cv::Mat indices;
  cv::Mat distances;
  _index->knnSearch(frameDescriptors.rowRange(rows), indices, distances, neighbourCount, searchParams());
  for (int row = 0; row < indices.rows; ++row) {
    MatchFilter::Neighbours& neighbours = found[std::size_t(rows.start + row)];
    for (int k = 0; k < neighbourCount; ++k) {
      const int index = indices.at<int>(row, k);
      // LSH may find fewer neighbours than asked for; the missing ones are marked with -1.
      if (index >= 0) neighbours.push_back(neighbour(index, distance(distances, row, k)));
    }
  }
}

MatchFilter::Neighbour PictureIndex::neighbour(int row, float distance) const {
  const auto next = std::upper_bound(_firstRows.begin(), _firstRows.end(), row);
  const int image = int(next - _firstRows.begin()) - 1;
  return {image, row - _firstRows[std::size_t(image)], double(distance)};
}
