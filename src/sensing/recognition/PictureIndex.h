#pragma once

#include "sensing/recognition/MatchFilter.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// The picture models of one state of the store with one hash index over all their descriptors. It never changes once
// built, so any number of threads may search it, also while a newer one is being built.
//
// A frame is searched in two steps, so that a museum's size costs neither time nor found pictures: the index finds
// each frame descriptor's nearest model descriptors, which vote for the pictures they belong to; only the pictures with
// enough votes are then matched against the whole frame, each on its own, so that the ratio between a descriptor's two
// nearest neighbours is that within the picture, not that among every picture of the museum.
class PictureIndex {
 public:
  struct Entry {
    QString modelId;
    // Keypoints and matcher position as they were when the index was built; the descriptors live in the index.
    ModelImageDetector::PictureModel model;
  };

  // A picture needs this many votes to be matched at all.
  static constexpr int minimumVotes = 4;

  // The models' matcherIndex fields give the order of their descriptors in the index.
  explicit PictureIndex(ModelImageDetector::PictureModels models);
  PictureIndex(const PictureIndex&) = delete;
  PictureIndex& operator=(const PictureIndex&) = delete;

  // In store order.
  const std::vector<Entry>& entries() const { return _entries; }
  bool hasDescriptors() const { return !_descriptors.empty(); }
  // How many models have descriptors in the index, and so a matcher position.
  int modelCount() const { return int(_firstRows.size()); }

  // A detail is rarely carried by more pictures than this; one that many carry tells no picture in particular.
  static constexpr int neighbourPictures = 8;

  // For every frame descriptor, the nearest model descriptor of each of up to neighbourPictures pictures, of the
  // descriptors within a match's reach that the hash tables lead to, nearest first (equal distances in row order): not
  // always the nearest of all, but near ones are found nearly always. The rows are searched in `parts` slices in
  // parallel; each row's search only reads the built tables, so slicing never changes an answer.
  std::vector<MatchFilter::Neighbours> neighbours(const cv::Mat& frameDescriptors, int parts) const;
  // The pictures that the nearest neighbours vote for, most votes first (equal votes in matcher order), at most `count`
  // of them, each with the frame descriptors that voted for it. Every other picture whose neighbour is nearly as near
  // as the nearest votes too.
  struct Vote {
    int matcherIndex;
    std::vector<int> frameRows;
  };
  static std::vector<Vote> votedPictures(const std::vector<MatchFilter::Neighbours>& neighbours, int count);
  // The two nearest descriptors within the voted picture, exactly, of each frame descriptor that voted for it, in the
  // order of the vote's rows.
  std::vector<MatchFilter::Neighbours> pictureNeighbours(const cv::Mat& frameDescriptors, const Vote& vote) const;

 private:
  // Descriptor rows hashed on a few of their bits; a row's bucket is the rows that share them.
  struct Table {
    std::vector<int> bits;
    // Where each key's rows begin in `rows`, and one past the last key.
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> rows;
  };

  void buildTables();
  std::uint32_t keyOf(const Table& table, const uchar* descriptor) const;
  void search(const cv::Mat& queries, cv::Range rows, std::vector<MatchFilter::Neighbours>& found) const;

  std::vector<Entry> _entries;
  // All descriptors in matcher order, and where each matcher position's rows begin.
  cv::Mat _descriptors;
  std::vector<int> _firstRows;
  std::vector<Table> _tables;
};
