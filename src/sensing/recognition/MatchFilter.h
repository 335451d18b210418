#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

// Decides which nearest-neighbour matches of a frame support one picture model and how strongly.
class MatchFilter {
 public:
  // One of a frame descriptor's nearest descriptors over all models.
  struct Neighbour {
    int imageIndex;  // the model's position in the matcher
    int trainIndex;  // the keypoint within that model
    double distance;
  };
  // A frame descriptor's neighbours, nearest first: the two nearest within one picture, or the nearest of each of
  // several pictures; the index may give fewer, or none.
  using Neighbours = std::vector<Neighbour>;

  struct KeptMatch {
    int queryIndex;
    int trainIndex;
    double ratio;
  };
  struct Result {
    // In ascending ratio; equal ratios keep the frame's order.
    std::vector<KeptMatch> keptMatches;
    int countedMatches = 0;
  };

  static constexpr double defaultAcceptanceFactor = 0.5;
  // A nearest neighbour farther than this supports nothing.
  static constexpr double maximumDistance = 85.0;
  static constexpr std::size_t minimumPointPairs = 4;

  MatchFilter() = delete;

  // neighbours[i] belongs to frameKeyPoints[i]; a neighbour's trainIndex points into modelKeyPoints.
  static Result filter(const std::vector<Neighbours>& neighbours, int matcherIndex,
                       const std::vector<cv::KeyPoint>& frameKeyPoints,
                       const std::vector<cv::KeyPoint>& modelKeyPoints);
  static double quality(int countedMatches, std::size_t modelKeyPointCount);
  // How many of the kept matches, from the front, become point pairs for the homography.
  static std::size_t pointPairCount(const std::vector<KeptMatch>& keptMatches);
  static bool isAccepted(double quality, double acceptanceFactor);
};
