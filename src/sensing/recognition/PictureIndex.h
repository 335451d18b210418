#pragma once

#include "sensing/recognition/MatchFilter.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/flann.hpp>

#include <memory>
#include <vector>

// The picture models of one state of the store with one LSH index over all their descriptors. It never
// changes once built, so any number of threads may search it, also while a newer one is being built.
class PictureIndex {
 public:
  struct Entry {
    QString modelId;
    // Keypoints and matcher position as they were when the index was built; the descriptors live in the index.
    ModelImageDetector::PictureModel model;
  };

  // The models' matcherIndex fields give the order of their descriptors in the index.
  explicit PictureIndex(ModelImageDetector::PictureModels models);
  PictureIndex(const PictureIndex&) = delete;
  PictureIndex& operator=(const PictureIndex&) = delete;

  // An index holds OpenCV parameter values whose type handlers are statics made on first use: making them
  // before a long-lived owner of indexes makes them outlive it at exit.
  static void prepareParameters();

  // In store order.
  const std::vector<Entry>& entries() const { return _entries; }
  bool hasDescriptors() const { return !_descriptors.empty(); }
  // How many models have descriptors in the index, and so a matcher position.
  int modelCount() const { return int(_firstRows.size()); }

  // The two nearest model descriptors of every frame descriptor. The rows are searched in `parts` slices
  // in parallel; each row's search only reads the built tables, so slicing never changes an answer.
  std::vector<MatchFilter::Neighbours> neighbours(const cv::Mat& frameDescriptors, int parts) const;

 private:
  void search(const cv::Mat& queries, cv::Range rows, std::vector<MatchFilter::Neighbours>& found) const;
  MatchFilter::Neighbour neighbour(int row, float distance) const;

  // The Hamming distance of OpenCV's own kernels, which pick the processor's popcount at run time; the
  // index's built-in one counts bits portably and takes most of the search time.
  struct HammingDistance {
    using is_kdtree_distance = cvflann::False;
    using is_vector_space_distance = cvflann::False;
    using ElementType = unsigned char;
    using ResultType = int;
    template <typename Iterator1, typename Iterator2>
    ResultType operator()(Iterator1 a, Iterator2 b, std::size_t size, ResultType /*worstDistance*/ = -1) const {
      return cv::hal::normHamming(a, b, int(size));
    }
  };

  std::vector<Entry> _entries;
  // All descriptors in matcher order, and where each matcher position's rows begin.
  cv::Mat _descriptors;
  std::vector<int> _firstRows;
  std::unique_ptr<cvflann::LshIndex<HammingDistance>> _index;
};
