/*
 * Turns a frame's nearest-neighbour matches into evidence for one picture. The filter ranks the
 * matches it keeps, their strict subset gives the quality, and the best of them become homography
 * points. Nothing is stored between calls.
 */
#include "sensing/recognition/MatchFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double maximumAngleDifference = 30.0;
constexpr double keptRatioLimit = 0.7;
constexpr double countedRatioLimit = 0.6;
constexpr double pairRatioLimit = 0.5;
constexpr double acceptanceThreshold = 0.25;

bool anglesAgree(float frameAngle, float modelAngle) {
  // Handles the wrap at 360: 350 against 10 gives 880, which leaves 160, only 20 from 180, so they
  // agree.
  const float shifted = frameAngle - modelAngle + 360.0f + 180.0f;
  return std::abs(std::fmod(double(shifted), 360.0) - 180.0) <= maximumAngleDifference;
}

}  // namespace

MatchFilter::Result MatchFilter::filter(const std::vector<Neighbours>& neighbours, int matcherIndex,
                                        const std::vector<cv::KeyPoint>& frameKeyPoints,
                                        const std::vector<cv::KeyPoint>& modelKeyPoints) {
  Result result;
  for (std::size_t query = 0; query < neighbours.size(); ++query) {
    const Neighbours& found = neighbours[query];
    if (found.empty() || found[0].imageIndex != matcherIndex) continue;
    const Neighbour& nearest = found[0];
    if (nearest.distance > maximumDistance) continue;
    if (!anglesAgree(frameKeyPoints[query].angle, modelKeyPoints[std::size_t(nearest.trainIndex)].angle)) continue;
    // A lone neighbour has no rival and gets the best ratio. The 0.01 avoids dividing zero by
    // zero: two exact matches give 1 and are dropped as ambiguous.
    const double ratio = found.size() < 2 ? 0.0 : (nearest.distance + 0.01) / (found[1].distance + 0.01);
    if (ratio >= keptRatioLimit) continue;
    if (ratio < countedRatioLimit) ++result.countedMatches;
    result.keptMatches.push_back({int(query), nearest.trainIndex, ratio});
  }
  std::stable_sort(result.keptMatches.begin(), result.keptMatches.end(),
                   [](const KeptMatch& a, const KeptMatch& b) { return a.ratio < b.ratio; });
  return result;
}

double MatchFilter::quality(int countedMatches, std::size_t modelKeyPointCount) {
  // 25 counted of 100 keypoints give 0.5, which a factor of 0.5 brings exactly to the threshold.
  return std::sqrt(std::min(double(countedMatches) / double(modelKeyPointCount), 1.0));
}

std::size_t MatchFilter::pointPairCount(const std::vector<KeptMatch>& keptMatches) {
  std::size_t pairs = 0;
  for (const KeptMatch& match : keptMatches) {
    ++pairs;
    // Relies on ascending ratios. The match that stops the walk is itself counted: 0.1, 0.2, 0.3,
    // 0.4, 0.55, 0.6 give 5.
    if (match.ratio > pairRatioLimit && pairs >= minimumPointPairs) break;
  }
  return pairs;
}

bool MatchFilter::isAccepted(double quality, double acceptanceFactor) {
  return quality * acceptanceFactor >= acceptanceThreshold;
}
