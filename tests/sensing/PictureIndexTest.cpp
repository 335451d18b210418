#include "sensing/TestPictures.h"
#include "sensing/recognition/PictureIndex.h"
#include "sensing/recognition/PictureIndexBuilder.h"
#include "support/TestSupport.h"

#include <opencv2/features2d.hpp>

#include <gtest/gtest.h>

namespace picture_index_test {

namespace {

using namespace TestPictures;
using Models = ModelImageDetector::PictureModels;

cv::Mat greyOf(const QImage& image) {
  cv::Mat grey;
  cv::cvtColor(ModelImageDetector::cvMatFromUIImage(image), grey, cv::COLOR_RGBA2GRAY);
  return grey;
}

ModelImageDetector::PictureModel modelOf(const cv::Mat& grey) {
  ModelImageDetector::PictureModel model;
  cv::AKAZE::create()->detectAndCompute(grey, cv::noArray(), model.keyPoints, model.descriptors);
  return model;
}

// Pictures 1 to 4, with a model without descriptors among them that takes no place in the index.
Models fourPictures() {
  Models models;
  int position = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    auto& model = models[QByteArray::number(qulonglong(seed))] = modelOf(pictureMatrix(seed));
    model.matcherIndex = position++;
  }
  models["2-empty"] = ModelImageDetector::PictureModel{};
  return models;
}

cv::Mat frameDescriptors() {
  const cv::Mat shown = pictureMatrix(3);
  return modelOf(greyOf(frame(99, &shown, Placement{0.2, 0.9}))).descriptors;
}

// Every neighbour names the model descriptor it was measured against: wrong row offsets between the models
// would show as distances that do not match the descriptors they point to.
TEST(PictureIndexTest, NeighboursPointAtTheModelDescriptorTheyWereMeasuredAgainst) {
  const Models models = fourPictures();
  std::map<int, cv::Mat> byPosition;
  for (const auto& [key, model] : models) {
    if (model.matcherIndex >= 0) byPosition[model.matcherIndex] = model.descriptors;
  }
  const PictureIndex index(models);
  ASSERT_TRUE(index.hasDescriptors());
  ASSERT_EQ(index.entries().size(), 5u);
  EXPECT_EQ(index.entries()[2].modelId, QStringLiteral("2-empty"));
  EXPECT_EQ(index.entries()[2].model.matcherIndex, -1);

  const cv::Mat frame = frameDescriptors();
  const auto found = index.neighbours(frame, 1);
  ASSERT_EQ(found.size(), std::size_t(frame.rows));
  std::map<int, int> nearestPerModel;
  for (std::size_t row = 0; row < found.size(); ++row) {
    ASSERT_LE(found[row].size(), 2u);
    for (const MatchFilter::Neighbour& neighbour : found[row]) {
      const cv::Mat& descriptors = byPosition.at(neighbour.imageIndex);
      ASSERT_LT(neighbour.trainIndex, descriptors.rows);
      ASSERT_EQ(neighbour.distance,
                cv::norm(frame.row(int(row)), descriptors.row(neighbour.trainIndex), cv::NORM_HAMMING));
    }
    if (found[row].size() == 2) {
      EXPECT_LE(found[row][0].distance, found[row][1].distance);
    }
    if (!found[row].empty()) ++nearestPerModel[found[row][0].imageIndex];
  }
  // The frame shows picture 3, the third model in the index.
  for (const int other : {0, 1, 3}) EXPECT_GT(nearestPerModel[2], nearestPerModel[other]);
}

TEST(PictureIndexTest, SlicingTheQueriesChangesNoNeighbour) {
  const PictureIndex index(fourPictures());
  const cv::Mat frame = frameDescriptors();
  const auto serial = index.neighbours(frame, 1);
  for (const int parts : {2, 3, 8, frame.rows - 1, frame.rows, frame.rows + 7}) {
    SCOPED_TRACE(parts);
    const auto sliced = index.neighbours(frame, parts);
    ASSERT_EQ(sliced.size(), serial.size());
    for (std::size_t row = 0; row < serial.size(); ++row) {
      ASSERT_EQ(sliced[row].size(), serial[row].size()) << "row " << row;
      for (std::size_t k = 0; k < serial[row].size(); ++k) {
        EXPECT_EQ(sliced[row][k].imageIndex, serial[row][k].imageIndex);
        EXPECT_EQ(sliced[row][k].trainIndex, serial[row][k].trainIndex);
        EXPECT_EQ(sliced[row][k].distance, serial[row][k].distance);
      }
    }
  }
  EXPECT_TRUE(index.neighbours(cv::Mat(), 8).empty());
}

TEST(PictureIndexBuilderTest, StoresWithoutDescriptorsGiveNoIndex) {
  PictureIndexBuilder builder;
  EXPECT_EQ(builder.latest(), nullptr);
  EXPECT_EQ(builder.awaitLatest(), nullptr);
  builder.request({});
  EXPECT_EQ(builder.awaitLatest(), nullptr);
  builder.request({{"empty", ModelImageDetector::PictureModel{}}});
  EXPECT_EQ(builder.awaitLatest(), nullptr);
}

TEST(PictureIndexBuilderTest, AFailedBuildLeavesThePreviousIndexAnswering) {
  PictureIndexBuilder builder;
  builder.request(fourPictures());
  const auto first = builder.awaitLatest();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->entries().size(), 5u);

  Models damaged = fourPictures();
  damaged["5"] = ModelImageDetector::PictureModel{{cv::KeyPoint(0, 0, 1)}, cv::Mat(1, 32, CV_8UC1, cv::Scalar(0)), 4};
  LogCapture log;
  builder.request(damaged);
  EXPECT_EQ(builder.awaitLatest(), first);
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Picture index could not be built: "))) << log.lines()[0].toStdString();
}

TEST(PictureIndexBuilderTest, ClearingDropsTheIndexAndWhatIsStillBeingBuilt) {
  PictureIndexBuilder builder;
  builder.request(fourPictures());
  ASSERT_NE(builder.awaitLatest(), nullptr);
  builder.request(fourPictures());
  builder.clear();
  EXPECT_EQ(builder.latest(), nullptr);
  EXPECT_EQ(builder.awaitLatest(), nullptr);

  Models one;
  one["1"] = modelOf(pictureMatrix(1));
  one["1"].matcherIndex = 0;
  builder.request(one);
  const auto index = builder.awaitLatest();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->entries().size(), 1u);
}

}  // namespace

}  // namespace picture_index_test
