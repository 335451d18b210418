/*
 * Checks a search that finds the nearest stored picture descriptors for the descriptors of a
 * camera frame, and the builder that makes this index on request. The models come from AKAZE
 * features of generated pictures or are put together from single descriptor rows, and each takes a
 * matcher position in the index. The neighbours found there become votes per picture, and the
 * voters of one picture can then be measured against it exactly. Expected distances are worked out
 * directly on the matrices, so they do not depend on the index under test. A builder is asked
 * first and awaited afterwards, and hands out null as long as it has no index.
 */
#include "sensing/TestPictures.h"
#include "sensing/recognition/PictureIndex.h"
#include "sensing/recognition/PictureIndexBuilder.h"
#include "support/TestSupport.h"

#include <opencv2/features2d.hpp>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace picture_index_test {

namespace {

using namespace TestPictures;
using Models = ModelImageDetector::PictureModels;

cv::Mat greyOf(const QImage& image) {
  cv::Mat grey;
  // Grey weighs red and blue differently, so the conversion flag has to agree with the channel
  // order of the converted image.
  cv::cvtColor(ModelImageDetector::cvMatFromUIImage(image), grey, cv::COLOR_RGBA2GRAY);
  return grey;
}

// Key points and descriptor rows belong together by position. The matcher index keeps its default,
// so a caller that wants the model in an index has to number it. AKAZE's default descriptors are
// binary, which is why the tests measure them with the Hamming norm.
ModelImageDetector::PictureModel modelOf(const cv::Mat& grey) {
  ModelImageDetector::PictureModel model;
  cv::AKAZE::create()->detectAndCompute(grey, cv::noArray(), model.keyPoints, model.descriptors);
  return model;
}

// Pictures 1 to 4, with a model without descriptors among them that takes no place in the index.
Models fourPictures() {
  Models models;
  // Counted apart from the seed: pictures 1 to 4 take positions 0 to 3, and the empty model below
  // takes none.
  int position = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    auto& model = models[QByteArray::number(qulonglong(seed))] = modelOf(pictureMatrix(seed));
    model.matcherIndex = position++;
  }
  // The key sorts after "2" and before "3", so the gap falls in the middle of the entries and not
  // at their end, where a mix-up of entry number and matcher index would stay hidden.
  models["2-empty"] = ModelImageDetector::PictureModel{};
  return models;
}

cv::Mat frameDescriptors() {
  // The frame shows picture 3, which holds matcher index 2 in fourPictures.
  const cv::Mat shown = pictureMatrix(3);
  return modelOf(greyOf(frame(99, &shown, Placement{0.2, 0.9}))).descriptors;
}

// Every neighbour names the model descriptor it was measured against: wrong row offsets between the models
// would show as distances that do not match the descriptors they point to.
TEST(PictureIndexTest, NeighboursPointAtTheModelDescriptorTheyWereMeasuredAgainst) {
  const Models models = fourPictures();
  // Looks up descriptors by matcher index. Models with a negative index are left out, so a
  // neighbour that names a position nobody holds makes the at() below throw.
  std::map<int, cv::Mat> byPosition;
  for (const auto& [key, model] : models) {
    if (model.matcherIndex >= 0) byPosition[model.matcherIndex] = model.descriptors;
  }
  const PictureIndex index(models);
  ASSERT_TRUE(index.hasDescriptors());
  // Five entries but four matcher positions: the entry number and the matcher index of a picture
  // differ from the empty model on.
  ASSERT_EQ(index.entries().size(), 5u);
  EXPECT_EQ(index.entries()[2].modelId, QStringLiteral("2-empty"));
  EXPECT_EQ(index.entries()[2].model.matcherIndex, -1);

  const cv::Mat frame = frameDescriptors();
  const auto found = index.neighbours(frame, 1);
  // A frame row without any neighbour still has its own empty list, so that row numbers stay those
  // of the frame.
  ASSERT_EQ(found.size(), std::size_t(frame.rows));
  std::map<int, int> nearestPerModel;
  for (std::size_t row = 0; row < found.size(); ++row) {
    ASSERT_LE(found[row].size(), std::size_t(PictureIndex::neighbourPictures));
    std::set<int> pictures;
    for (const MatchFilter::Neighbour& neighbour : found[row]) {
      const cv::Mat& descriptors = byPosition.at(neighbour.imageIndex);
      ASSERT_LT(neighbour.trainIndex, descriptors.rows);
      // Hamming distances are whole numbers of differing bits, so they can be compared exactly
      // although they are stored as floating point.
      ASSERT_EQ(neighbour.distance,
                cv::norm(frame.row(int(row)), descriptors.row(neighbour.trainIndex), cv::NORM_HAMMING));
      EXPECT_TRUE(pictures.insert(neighbour.imageIndex).second) << "a picture listed twice in row " << row;
      EXPECT_LE(neighbour.distance, MatchFilter::maximumDistance) << "beyond a match's reach in row " << row;
    }
    // Starting at 1 leaves empty and single lists alone without computing size() - 1, which would
    // wrap around for an empty list.
    for (std::size_t k = 1; k < found[row].size(); ++k) EXPECT_LE(found[row][k - 1].distance, found[row][k].distance);
    // The lists were just checked to ascend, so the first neighbour is the nearest one.
    if (!found[row].empty()) ++nearestPerModel[found[row][0].imageIndex];
  }
  // The frame shows picture 3, the third model in the index.
  for (const int other : {0, 1, 3}) EXPECT_GT(nearestPerModel[2], nearestPerModel[other]);
}

TEST(PictureIndexTest, SlicingTheQueriesChangesNoNeighbour) {
  const PictureIndex index(fourPictures());
  const cv::Mat frame = frameDescriptors();
  const auto serial = index.neighbours(frame, 1);
  // The last three counts are the edges: one slice short of a slice per row, exactly one row per
  // slice, and seven more slices than there are rows to share out.
  for (const int parts : {2, 3, 8, frame.rows - 1, frame.rows, frame.rows + 7}) {
    SCOPED_TRACE(parts);
    const auto sliced = index.neighbours(frame, parts);
    ASSERT_EQ(sliced.size(), serial.size());
    for (std::size_t row = 0; row < serial.size(); ++row) {
      // Has to stop the test on a difference, because the loop below indexes both lists up to the
      // serial size.
      ASSERT_EQ(sliced[row].size(), serial[row].size()) << "row " << row;
      for (std::size_t k = 0; k < serial[row].size(); ++k) {
        EXPECT_EQ(sliced[row][k].imageIndex, serial[row][k].imageIndex);
        EXPECT_EQ(sliced[row][k].trainIndex, serial[row][k].trainIndex);
        EXPECT_EQ(sliced[row][k].distance, serial[row][k].distance);
      }
    }
  }
  // No query rows and eight slices: the answer is an empty list, not a failure.
  EXPECT_TRUE(index.neighbours(cv::Mat(), 8).empty());
}

// The neighbour list of one frame row that found a single picture, always at its descriptor 0.
MatchFilter::Neighbours nearestIn(int picture, double distance) { return {{picture, 0, distance}}; }

// Feeds hand-made neighbour lists to votedPictures, which needs no index. The position of a list
// is the frame row that votes. The cases also bound how near a further picture must be to share a
// vote: 40 is near enough beside 30, but not beside 20, and 50 is too far beside 30.
TEST(PictureIndexTest, PicturesWithFourNearVotesOrMoreAreMatchedMostVotedFirst) {
  using Neighbours = std::vector<MatchFilter::Neighbours>;
  const auto repeated = [](int times, const MatchFilter::Neighbours& found) { return Neighbours(std::size_t(times), found); };
  // Row numbers run on across the joined parts. Four rows for picture 3, five for picture 1 and
  // four for picture 2 become the voters 0 to 3, 4 to 8 and 9 to 12.
  const auto joined = [](std::initializer_list<Neighbours> parts) {
    Neighbours all;
    for (const Neighbours& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    Neighbours neighbours;
    // The largest number of pictures that may be returned. With 2, the last of three voted
    // pictures drops out, here picture 3, which ties with picture 2 but has the higher matcher
    // index.
    int count;
    std::vector<std::pair<int, std::vector<int>>> votes;
  };
  const std::vector<Case> cases{
      {"three votes are too few", repeated(3, nearestIn(0, 20)), 6, {}},
      {"four votes are enough", repeated(4, nearestIn(0, 20)), 6, {{0, {0, 1, 2, 3}}}},
      {"a neighbour at the farthest distance a match keeps votes", repeated(4, nearestIn(1, 85)), 6, {{1, {0, 1, 2, 3}}}},
      {"one farther does not", joined({repeated(3, nearestIn(1, 20)), repeated(1, nearestIn(1, 86))}), 6, {}},
      {"rows without a neighbour do not vote", joined({repeated(2, {}), repeated(4, nearestIn(2, 20))}), 6,
       {{2, {2, 3, 4, 5}}}},
      {"most votes first, equal votes in matcher order",
       joined({repeated(4, nearestIn(3, 20)), repeated(5, nearestIn(1, 20)), repeated(4, nearestIn(2, 20))}), 6,
       {{1, {4, 5, 6, 7, 8}}, {2, {9, 10, 11, 12}}, {3, {0, 1, 2, 3}}}},
      {"a second neighbour of another picture nearly as near votes too",
       repeated(4, {{0, 0, 30}, {3, 5, 40}}), 6, {{0, {0, 1, 2, 3}}, {3, {0, 1, 2, 3}}}},
      {"one much farther does not", repeated(4, {{0, 0, 20}, {3, 5, 40}}), 6, {{0, {0, 1, 2, 3}}}},
      {"nor one of the same picture", repeated(4, {{0, 0, 30}, {0, 5, 31}}), 6, {{0, {0, 1, 2, 3}}}},
      {"every picture within reach of the nearest votes",
       repeated(4, {{0, 0, 30}, {2, 1, 30}, {1, 3, 40}, {3, 2, 50}}), 6,
       {{0, {0, 1, 2, 3}}, {1, {0, 1, 2, 3}}, {2, {0, 1, 2, 3}}}},
      {"only as many as asked for",
       joined({repeated(4, nearestIn(3, 20)), repeated(5, nearestIn(1, 20)), repeated(4, nearestIn(2, 20))}), 2,
       {{1, {4, 5, 6, 7, 8}}, {2, {9, 10, 11, 12}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, std::vector<int>>> votes;
    for (const PictureIndex::Vote& vote : PictureIndex::votedPictures(c.neighbours, c.count))
      votes.emplace_back(vote.matcherIndex, vote.frameRows);
    EXPECT_EQ(votes, c.votes);
  }
}

// Within a voted picture the two nearest are measured exactly, whatever the hash tables found.
TEST(PictureIndexTest, APicturesNeighboursAreItsTwoNearestDescriptorsOfEachVoter) {
  const Models models = fourPictures();
  const cv::Mat third = models.at("3").descriptors;
  const PictureIndex index(models);
  const cv::Mat frame = frameDescriptors();
  // The vote is made by hand for picture 3 at matcher index 2. Taking every third frame row makes
  // the position in the answer differ from the frame row, so found[i] has to be read with
  // frameRows[i].
  PictureIndex::Vote vote{2, {}};
  for (int row = 0; row < frame.rows; row += 3) vote.frameRows.push_back(row);

  const auto found = index.pictureNeighbours(frame, vote);
  ASSERT_EQ(found.size(), vote.frameRows.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::vector<double> distances;
    for (int row = 0; row < third.rows; ++row)
      distances.push_back(cv::norm(frame.row(vote.frameRows[i]), third.row(row), cv::NORM_HAMMING));
    std::sort(distances.begin(), distances.end());
    ASSERT_EQ(found[i].size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(found[i][k].imageIndex, 2);
      // Compares distances and not descriptor numbers, since descriptors at equal distance may
      // come in either order. The next check makes sure that the descriptor named really lies at
      // that distance.
      EXPECT_EQ(found[i][k].distance, distances[k]);
      EXPECT_EQ(found[i][k].distance,
                cv::norm(frame.row(vote.frameRows[i]), third.row(found[i][k].trainIndex), cv::NORM_HAMMING));
    }
  }

  Models single;
  // row() only refers to the data of the larger matrix; clone() gives the model a matrix of its
  // own. One key point goes with the one descriptor.
  single["1"] = ModelImageDetector::PictureModel{{cv::KeyPoint(0, 0, 1)}, third.row(0).clone(), 0};
  const PictureIndex alone(single);
  const auto one = alone.pictureNeighbours(frame, PictureIndex::Vote{0, {0, 1}});
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].size(), 1u) << "a picture of one descriptor has no second";
}

// Descriptors of plain surfaces and repeated strokes look alike across many pictures: they would fill the search with
// look-alikes and vote for no picture in particular, so the search passes them over.
TEST(PictureIndexTest, ADescriptorThatManyPicturesShareFindsNone) {
  const cv::Mat distinct = modelOf(pictureMatrix(1)).descriptors;
  // Rows 1 to 100 are handed out below as the pictures' own descriptors, so the source must have
  // enough of them.
  ASSERT_GT(distinct.rows, 200);
  const cv::Mat shared = distinct.row(0).clone();
  Models models;
  for (int picture = 0; picture < 100; ++picture) {
    // Keys from 1000 to 1099 have equal length, so their byte order is also their numeric order
    // and agrees with the matcher index. Plain numbers would put "10" before "2".
    auto& model = models[QByteArray::number(1000 + picture)];
    model.descriptors = shared.clone();
    // Picture p owns row p + 1, stored as its descriptor 1 after the shared one. The query with
    // row 42 must therefore come back as picture 41, descriptor 1, distance 0.
    model.descriptors.push_back(distinct.row(picture + 1));
    model.keyPoints.resize(2);
    model.matcherIndex = picture;
  }
  const PictureIndex index(models);
  cv::Mat queries = shared.clone();
  queries.push_back(distinct.row(42));
  const auto found = index.neighbours(queries, 1);
  ASSERT_EQ(found.size(), 2u);
  // Either outcome keeps the row from voting: no neighbour at all, or one too far away to count as
  // a match.
  EXPECT_TRUE(found[0].empty() || found[0][0].distance > MatchFilter::maximumDistance);
  ASSERT_FALSE(found[1].empty());
  EXPECT_EQ(found[1][0].imageIndex, 41);
  EXPECT_EQ(found[1][0].trainIndex, 1);
  EXPECT_EQ(found[1][0].distance, 0);
}

// A series carries the same detail in several pictures, so that its descriptors lie equally near in all of them: each
// picture keeps its nearest and votes, up to as many pictures as a detail tells apart, the first stored first.
TEST(PictureIndexTest, EveryPictureThatCarriesADetailVotesForIt) {
  const cv::Mat distinct = modelOf(pictureMatrix(1)).descriptors;
  const cv::Mat shared = distinct.row(0).clone();
  const int most = PictureIndex::neighbourPictures;
  // The last count is one more than a row can name, so the picture stored last has to be the one
  // left out.
  for (const int carriers : {2, 3, 4, most, most + 1}) {
    SCOPED_TRACE(::testing::Message() << carriers << " pictures carry the detail");
    Models models;
    for (int picture = 0; picture < carriers; ++picture) {
      auto& model = models[QByteArray::number(1000 + picture)];
      // The detail lies after the picture's own descriptor, so that its rows are not the first of their pictures.
      model.descriptors = distinct.row(picture + 1).clone();
      model.descriptors.push_back(shared);
      model.keyPoints.resize(2);
      model.matcherIndex = picture;
    }
    const PictureIndex index(models);
    // Stacks the same row as often as a picture needs votes, so that each carrier named in all
    // rows just reaches the minimum. The expected voters 0 to 3 go with a minimum of four.
    const auto found = index.neighbours(cv::repeat(shared, PictureIndex::minimumVotes, 1), 1);
    std::vector<std::pair<int, std::vector<int>>> expected;
    for (int picture = 0; picture < std::min(carriers, most); ++picture) {
      SCOPED_TRACE(picture);
      ASSERT_GT(found[0].size(), std::size_t(picture));
      EXPECT_EQ(found[0][std::size_t(picture)].imageIndex, picture);
      EXPECT_EQ(found[0][std::size_t(picture)].trainIndex, 1);
      EXPECT_EQ(found[0][std::size_t(picture)].distance, 0);
      expected.push_back({picture, {0, 1, 2, 3}});
    }
    EXPECT_EQ(found[0].size(), std::size_t(std::min(carriers, most)));
    std::vector<std::pair<int, std::vector<int>>> votes;
    // The 16 asked for must not be below neighbourPictures, or the limit would cut off expected
    // votes.
    for (const PictureIndex::Vote& vote : PictureIndex::votedPictures(found, 16))
      votes.emplace_back(vote.matcherIndex, vote.frameRows);
    EXPECT_EQ(votes, expected);
  }
}

TEST(PictureIndexBuilderTest, StoresWithoutDescriptorsGiveNoIndex) {
  PictureIndexBuilder builder;
  EXPECT_EQ(builder.latest(), nullptr);
  // Waiting without any request returns at once with null instead of blocking.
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
  // A descriptor of 32 bytes does not fit beside the 61 bytes of AKAZE's default descriptors, and
  // the build is expected to fail on it. Its position 4 follows on from the others, so the
  // numbering is not what is wrong.
  damaged["5"] = ModelImageDetector::PictureModel{{cv::KeyPoint(0, 0, 1)}, cv::Mat(1, 32, CV_8UC1, cv::Scalar(0)), 4};
  // Starts after the first build, so that the single line expected below belongs to the failed
  // one.
  LogCapture log;
  builder.request(damaged);
  // Compares pointers: the very same index stays in place, not an equal one built again.
  EXPECT_EQ(builder.awaitLatest(), first);
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Picture index could not be built: "))) << log.lines()[0].toStdString();
}

TEST(PictureIndexBuilderTest, ClearingDropsTheIndexAndWhatIsStillBeingBuilt) {
  PictureIndexBuilder builder;
  builder.request(fourPictures());
  ASSERT_NE(builder.awaitLatest(), nullptr);
  // This build may still be running when clear() is called; its result must not turn up
  // afterwards.
  builder.request(fourPictures());
  builder.clear();
  EXPECT_EQ(builder.latest(), nullptr);
  EXPECT_EQ(builder.awaitLatest(), nullptr);

  Models one;
  one["1"] = modelOf(pictureMatrix(1));
  // modelOf leaves the matcher index unset, and without a position the model would not take part
  // in the search.
  one["1"].matcherIndex = 0;
  builder.request(one);
  const auto index = builder.awaitLatest();
  ASSERT_NE(index, nullptr);
  // One entry shows that the new request is answering; the dropped builds had five.
  EXPECT_EQ(index->entries().size(), 1u);
}

}  // namespace

}  // namespace picture_index_test
