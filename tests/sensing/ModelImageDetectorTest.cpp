/*
 * Trains ModelImageDetector on generated pictures, warps those pictures into generated frames and
 * compares what the detector reports with where the warp put them. Further tests write, damage and
 * reread model files and check what is loaded, logged and left on disk. The detector keeps its
 * models, its matcher index and its thread count in static state, so the fixture empties the store
 * and resets the threads after a test. Training or loading makes the matcher stale, and a search
 * or waitForMatcher() brings it up to date, which is why the order of calls matters in many tests.
 * RecordingConsumer notes both sides of the acceptance step: which models were asked about and
 * which were reported.
 */
#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace model_image_detector_test {

namespace {

using namespace TestPictures;

// Separates two outcomes that look alike in the detector's answer: a model that was never matched
// leaves no trace here, while one that was matched and then turned down appears in askedFactors
// but not in found.
class RecordingConsumer : public FoundModelsConsumer {
 public:
  struct Found {
    QString modelId;
    double quality;
    QPointF position;
    double radius;
    double angle;
  };

  // An id without an entry in factors gets 0.5, so a test only sets the factors it wants to
  // differ. With 0.5 a quality of 0.5 is needed, as their product has to reach 0.25.
  double getAcceptanceFactor(const QString& modelId) override {
    askedFactors.append(modelId);
    const auto factor = factors.find(modelId);
    return factor == factors.end() ? 0.5 : factor->second;
  }
  void onModelFound(const QString& modelId, double quality, QPointF position, double radius, double angle) override {
    found.push_back({modelId, quality, position, radius, angle});
  }

  std::map<QString, double> factors;
  // Grows over all searches made with this consumer, as found does, so a test that searches in a
  // loop clears what it is going to compare.
  QStringList askedFactors;
  std::vector<Found> found;
};

class ModelImageDetectorTest : public ::testing::Test {
 protected:
  // The detector outlives the fixture, so models left in it would take part in the next test's
  // searches. The thread count goes back to 0 because searchWithThreads() leaves its last value
  // set.
  void TearDown() override {
    removeAllModels();
    ModelImageDetector::setSearchThreads(0);
  }

  static void removeAllModels() {
    while (!ModelImageDetector::pictureModels().empty()) {
      // The first entry is looked up anew in each round, as a removal invalidates the iterator to
      // it. The keys are UTF-8, and the conversion makes a separate QString, so the id stays valid
      // while its entry is being erased.
      ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
    }
  }

  static bool train(const QString& modelId, std::uint64_t seed) {
    return ModelImageDetector::trainModel(picture(seed), modelId, pictureCenter, focusRadius);
  }

  // The background is drawn from seed 99, which no model here is trained from, so matches can be
  // put down to the shown picture.
  static QImage frameShowing(std::uint64_t seed, const Placement& placement) {
    const cv::Mat shown = pictureMatrix(seed);
    return frame(99, &shown, placement);
  }

  QString path(const QString& name) const { return directory.filePath(name); }

  // Created for one test and deleted with its contents when the fixture is destroyed, so the
  // directory listings below see only files of their own test.
  QTemporaryDir directory;
  RecordingConsumer consumer;
};

// Allows 3 pixels on either axis, 3 percent of the radius and 0.05 radians: a true radius of 100
// accepts 97 to 103. The checks do not stop at the first miss, so a wrong pose shows all its
// deviations at once.
void expectPlacedAt(const RecordingConsumer::Found& found, const Placement& placement) {
  const Truth truth = truthOf(placement);
  EXPECT_NEAR(found.position.x(), truth.position.x(), 3.0);
  EXPECT_NEAR(found.position.y(), truth.position.y(), 3.0);
  EXPECT_NEAR(found.radius, truth.radius, truth.radius * 0.03);
  EXPECT_NEAR(found.angle, truth.angle, 0.05);
}

TEST_F(ModelImageDetectorTest, NamesItsEngineAndOpenCVVersion) {
  EXPECT_EQ(ModelImageDetector::openCVVersionString(), QStringLiteral("OpenCV Version " CV_VERSION));
  EXPECT_EQ(ModelImageDetector::engineVersionString(), QStringLiteral("Akaze"));
}

TEST_F(ModelImageDetectorTest, ConvertsImagesToFourBytesPerPixelInRedGreenBlueOrder) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30));
  image.setPixelColor(2, 1, QColor(200, 100, 50));
  // A device pixel ratio of 2 halves the logical size but not the stored pixels, so the matrix
  // must still be 3 by 2.
  image.setDevicePixelRatio(2.0);

  const cv::Mat matrix = ModelImageDetector::cvMatFromUIImage(image);
  ASSERT_EQ(matrix.type(), CV_8UC4);
  EXPECT_EQ(matrix.cols, 3);
  EXPECT_EQ(matrix.rows, 2);
  EXPECT_EQ(matrix.at<cv::Vec4b>(0, 0)[0], 10);
  // The matrix is addressed by row and then column, so the pixel set at x 2, y 1 is found at (1,
  // 2). Its alpha is 255, as the colour was given without one.
  EXPECT_EQ(matrix.at<cv::Vec4b>(1, 2), cv::Vec4b(200, 100, 50, 255));
  EXPECT_TRUE(ModelImageDetector::cvMatFromUIImage(QImage()).empty());
}

TEST_F(ModelImageDetectorTest, TrainingKeepsTheKeypointsOnAndWithinTheFocusCircle) {
  // An independent detector with the same settings finds the same keypoints, so the boundary can be placed
  // exactly on one of them.
  const cv::Mat matrix = ModelImageDetector::cvMatFromUIImage(picture(1));
  std::vector<cv::KeyPoint> all;
  cv::AKAZE::create()->detect(matrix, all);
  std::vector<double> distances;
  for (const cv::KeyPoint& keyPoint : all) {
    // The difference is taken in float and widened afterwards, so the distance carries float
    // rounding. That matters here, because one of these keypoints is going to lie exactly on the
    // circle.
    const double dx = keyPoint.pt.x - float(pictureCenter.x());
    const double dy = keyPoint.pt.y - float(pictureCenter.y());
    distances.push_back(std::sqrt(dx * dx + dy * dy));
  }
  // Well within the circle that holds as many features as a model keeps.
  const double boundary = *std::min_element(distances.begin(), distances.end(),
                                            [](double a, double b) { return std::abs(a - 80) < std::abs(b - 80); });
  // Converting to float may round the distance down, which would leave the chosen keypoint outside
  // the circle. Stepping up in that case gives the smallest float that is not below the distance,
  // so the float just beneath it is certain to be smaller than the distance.
  float onBoundary = float(boundary);
  if (double(onBoundary) < boundary) onBoundary = std::nextafter(onBoundary, 1000.0f);
  const float justInside = std::nextafter(onBoundary, 0.0f);

  for (const float radius : {onBoundary, justInside}) {
    SCOPED_TRACE(radius);
    ASSERT_TRUE(ModelImageDetector::trainModel(picture(1), QStringLiteral("m"), pictureCenter, radius));
    // Counting with "not greater than" includes the boundary itself. The first radius therefore
    // keeps the chosen keypoint and the second, one float smaller, must lose it.
    const auto expected = std::count_if(distances.begin(), distances.end(), [&](double d) { return d <= radius; });
    const auto& model = ModelImageDetector::pictureModels().at("m");
    EXPECT_EQ(model.keyPoints.size(), std::size_t(expected));
    EXPECT_EQ(model.descriptors.rows, int(model.keyPoints.size()));
    // AKAZE's full descriptor has 486 bits, which take 61 bytes.
    EXPECT_EQ(model.descriptors.cols, 61);
    EXPECT_EQ(model.descriptors.type(), CV_8UC1);
    // Models hold keypoints relative to the focus centre and in units of the focus radius, so the
    // circle becomes the unit circle. The small allowance covers rounding in the division.
    for (const cv::KeyPoint& keyPoint : model.keyPoints)
      ASSERT_LE(std::hypot(keyPoint.pt.x, keyPoint.pt.y), 1.0 + 1e-6);
    EXPECT_FALSE(ModelImageDetector::matcherUpToDate());
  }
  // Both rounds trained under the same id, so the second replaced the first.
  EXPECT_EQ(ModelImageDetector::pictureModels().size(), 1u);
}

// A busy picture has far more features than a camera finds again; only the strongest are kept. It is as large as
// pictures are trained, so that the features found here are those the training finds.
TEST_F(ModelImageDetectorTest, TrainingKeepsTheStrongestFeaturesOfABusyPicture) {
  const int side = ModelImageDetector::maximumPictureSide;
  const QImage busy = imageFromGrey(shapes(5, {side, side}, 1500));
  std::vector<cv::KeyPoint> all;
  cv::AKAZE::create()->detect(ModelImageDetector::cvMatFromUIImage(busy), all);
  ASSERT_GT(all.size(), 600u);
  // A radius of a whole side around the middle reaches past the corners, which are only about 0.71
  // sides away. The circle thus excludes nothing, and the limit of 300 alone decides what is kept.
  ASSERT_TRUE(ModelImageDetector::trainModel(busy, QStringLiteral("m"), {side / 2.0, side / 2.0}, float(side)));
  const auto& model = ModelImageDetector::pictureModels().at("m");
  EXPECT_EQ(model.keyPoints.size(), 300u);
  EXPECT_EQ(model.descriptors.rows, 300);
  std::vector<float> responses;
  for (const cv::KeyPoint& keyPoint : all) responses.push_back(keyPoint.response);
  // Sorting through reverse iterators gives descending order, so responses[299] is the 300th
  // strongest. Comparing with "at least" leaves open which of several equally strong features at
  // the limit was kept.
  std::sort(responses.rbegin(), responses.rend());
  for (const cv::KeyPoint& keyPoint : model.keyPoints) ASSERT_GE(keyPoint.response, responses[299]);
}

TEST_F(ModelImageDetectorTest, TrainingAnEmptyImageIsRefused) {
  // Unlike a blank picture, which is refused but stored without keypoints, an empty image leaves
  // no entry at all.
  EXPECT_FALSE(ModelImageDetector::trainModel(QImage(), QStringLiteral("m"), pictureCenter, focusRadius));
  EXPECT_TRUE(ModelImageDetector::pictureModels().empty());
}

TEST_F(ModelImageDetectorTest, ReportsWhereTheWarpPutsThePicture) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  struct Case {
    double angle;
    double scale;
    cv::Point2d center;
  };
  // The angles stay below half a radian, beyond which a picture is no longer reported. Scale and
  // centre change along with them, so a mistake in one cannot hide behind the default of another.
  const std::vector<Case> cases{
      {0.0, 1.0, {360, 640}},
      {0.3, 0.8, {300, 420}},
      {-0.3, 1.3, {400, 800}},
      {0.45, 1.0, {360, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "angle " << c.angle << ", scale " << c.scale);
    const Placement placement{c.angle, c.scale, c.center};
    consumer.found.clear();
    EXPECT_EQ(ModelImageDetector::detectFrame(frameShowing(1, placement), &consumer), QStringLiteral("m"));
    ASSERT_EQ(consumer.found.size(), 1u);
    EXPECT_EQ(consumer.found[0].modelId, QStringLiteral("m"));
    EXPECT_GT(consumer.found[0].quality, 0.5);
    EXPECT_LE(consumer.found[0].quality, 1.0);
    expectPlacedAt(consumer.found[0], placement);
  }
  // Training had left the matcher stale; the searches themselves brought it up to date, with no
  // call to waitForMatcher().
  EXPECT_TRUE(ModelImageDetector::matcherUpToDate());
}

TEST_F(ModelImageDetectorTest, AFrameWithoutThePictureAnswersNone) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  EXPECT_EQ(ModelImageDetector::detectFrame(frame(99), &consumer), std::nullopt);
  EXPECT_TRUE(consumer.found.empty());
  EXPECT_EQ(ModelImageDetector::detectFrame(QImage(), &consumer), std::nullopt);
}

TEST_F(ModelImageDetectorTest, APictureTiltedBeyondHalfARadianIsMatchedButNeitherReportedNorAnswered) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  // A factor of 1 lowers the quality needed from 0.5 to 0.25, so that the tilt, and not a weak
  // match, is what turns the picture down.
  consumer.factors[QStringLiteral("m")] = 1.0;
  for (const double angle : {0.6, -0.6}) {
    SCOPED_TRACE(angle);
    consumer.askedFactors.clear();
    EXPECT_EQ(ModelImageDetector::detectFrame(frameShowing(1, Placement{angle}), &consumer), std::nullopt);
    // Being asked for its factor proves that the model was matched, so the missing report comes
    // from the later check of the pose.
    EXPECT_EQ(consumer.askedFactors, QStringList{QStringLiteral("m")});
    EXPECT_TRUE(consumer.found.empty());
  }
}

TEST_F(ModelImageDetectorTest, TheAcceptanceFactorComesFromTheConsumerOrIsAHalf) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  const QImage shown = frameShowing(1, Placement{});
  // Without a consumer nobody can supply a factor, and the search must still answer, using a half.
  EXPECT_EQ(ModelImageDetector::detectFrame(shown), QStringLiteral("m"));

  // With a factor of 0 the product stays 0 whatever the quality, so the picture found a line above
  // is now refused. The recorded question shows that it was still matched.
  consumer.factors[QStringLiteral("m")] = 0.0;
  EXPECT_EQ(ModelImageDetector::detectFrame(shown, &consumer), std::nullopt);
  EXPECT_EQ(consumer.askedFactors, QStringList{QStringLiteral("m")});
  EXPECT_TRUE(consumer.found.empty());
}

TEST_F(ModelImageDetectorTest, AnEmptyStoreAnswersNoneAndCallsNoConsumer) {
  EXPECT_EQ(ModelImageDetector::detectFrame(frameShowing(1, Placement{}), &consumer), std::nullopt);
  EXPECT_TRUE(consumer.askedFactors.isEmpty());
  EXPECT_TRUE(consumer.found.empty());
}

TEST_F(ModelImageDetectorTest, ModelsWithoutDescriptorsStayOutOfTheMatcher) {
  // A uniform grey has no structure, so AKAZE finds no keypoint and the model has no descriptors
  // to search.
  QImage blank(400, 400, QImage::Format_RGB32);
  blank.fill(Qt::gray);
  // Refused, as nothing in it can be found, but kept as trained.
  EXPECT_FALSE(ModelImageDetector::trainModel(blank, QStringLiteral("a-blank"), pictureCenter, focusRadius));
  const QImage shown = frameShowing(1, Placement{});
  EXPECT_EQ(ModelImageDetector::detectFrame(shown, &consumer), std::nullopt);
  EXPECT_TRUE(consumer.askedFactors.isEmpty());

  // The id sorts after "a-blank". If the blank model took a place in the matcher, this one would
  // get index 1 instead of 0.
  ASSERT_TRUE(train(QStringLiteral("b-picture"), 1));
  EXPECT_EQ(ModelImageDetector::detectFrame(shown, &consumer), QStringLiteral("b-picture"));
  const auto& models = ModelImageDetector::pictureModels();
  EXPECT_TRUE(models.at("a-blank").keyPoints.empty());
  EXPECT_EQ(models.at("a-blank").matcherIndex, -1);
  EXPECT_EQ(models.at("b-picture").matcherIndex, 0);
}

TEST_F(ModelImageDetectorTest, RetrainingReplacesTheModelAndTheNextSearchUsesIt) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  const QImage first = frameShowing(1, Placement{});
  const QImage second = frameShowing(2, Placement{});
  // Builds an index over the first picture. Without it there would be no previous index that the
  // retraining could leave in use.
  EXPECT_EQ(ModelImageDetector::detectFrame(first), QStringLiteral("m"));

  ASSERT_TRUE(train(QStringLiteral("m"), 2));
  EXPECT_FALSE(ModelImageDetector::matcherUpToDate());
  // Frames keep being searched with the previous index until the new one is built.
  ModelImageDetector::waitForMatcher();
  EXPECT_TRUE(ModelImageDetector::matcherUpToDate());
  // The first picture must be gone as well as the second one found: an index that only gained the
  // new descriptors would still answer for the old picture.
  EXPECT_EQ(ModelImageDetector::detectFrame(first), std::nullopt);
  EXPECT_EQ(ModelImageDetector::detectFrame(second), QStringLiteral("m"));
  EXPECT_EQ(ModelImageDetector::pictureModels().size(), 1u);
}

// Four copies of each picture make both qualities reach 1, so only the ids can decide.
TEST_F(ModelImageDetectorTest, OnEqualQualityTheSmallerIdInByteOrderIsAnswered) {
  // The copies are pasted without any warp, one picture in the left column and the other in the
  // right, at heights 40, 340, 640 and 940, so they do not overlap. One model keypoint can then be
  // matched from four places, which lets the counted matches exceed the model's keypoints and the
  // quality reach its cap.
  const cv::Mat first = shapes(1, {200, 200}, 120);
  const cv::Mat second = shapes(2, {200, 200}, 120);
  cv::Mat grey = shapes(99, {frameWidth, frameHeight}, 250);
  for (int row = 0; row < 4; ++row) {
    first.copyTo(grey(cv::Rect(80, row * 300 + 40, 200, 200)));
    second.copyTo(grey(cv::Rect(440, row * 300 + 40, 200, 200)));
  }
  const QImage shown = imageFromGrey(grey);

  struct Case {
    QString firstId;
    QString secondId;
    QString answer;
  };
  // U+FF21 comes before U+1F600 in UTF-8 bytes but after it in UTF-16 code units.
  const QString fullwidthA = QStringLiteral("\uFF21");
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // In UTF-8 the two characters start with the bytes EF and F0, in UTF-16 with the units FF21 and
  // D83D, so comparing QStrings directly would answer the emoji. The first two cases swap which
  // picture bears the smaller id, so the answer cannot hang on the picture.
  const std::vector<Case> cases{{"a", "b", "a"}, {"b", "a", "a"}, {emoji, fullwidthA, fullwidthA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    removeAllModels();
    ASSERT_TRUE(ModelImageDetector::trainModel(imageFromGrey(first), c.firstId, {100, 100}, 90));
    ASSERT_TRUE(ModelImageDetector::trainModel(imageFromGrey(second), c.secondId, {100, 100}, 90));
    consumer.found.clear();
    EXPECT_EQ(ModelImageDetector::detectFrame(shown, &consumer), c.answer);
    ASSERT_EQ(consumer.found.size(), 2u);
    // The order of the reports follows the same rule as the answer, so the smaller id also comes
    // first here.
    EXPECT_EQ(consumer.found[0].modelId, c.answer);
    EXPECT_EQ(consumer.found[0].quality, 1.0);
    EXPECT_EQ(consumer.found[1].quality, 1.0);
  }
}

// Pictures of a series share details: every detail of the shown picture is also in others, so that no detail is
// nearer in the shown picture than in all others, and ties go to the pictures stored first. The shown picture still
// wins over every picture that holds half of it, and a picture that holds half of another is answered as itself.
TEST_F(ModelImageDetectorTest, APictureIsFoundAmongPicturesThatEachShareHalfOfIt) {
  const cv::Mat whole = pictureMatrix(1);
  // Draws a picture of its own from the seed and overwrites its left half (0) or right half (1)
  // with the same half of the whole picture. The shared details therefore sit at the same places
  // in both.
  const auto withHalfOf = [&](std::uint64_t seed, int keptHalf) {
    cv::Mat picture = pictureMatrix(seed);
    const cv::Rect half(keptHalf * pictureSize / 2, 0, pictureSize / 2, pictureSize);
    whole(half).copyTo(picture(half));
    return picture;
  };
  // With one sharer per half a detail of the whole picture lies in two models, with three in four.
  // Its nearest neighbours are then equally near, so a ratio between them says nothing about which
  // picture is shown.
  for (const int sharersPerHalf : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << sharersPerHalf << " per half");
    removeAllModels();
    std::map<QString, cv::Mat> sharers;
    for (int half = 0; half < 2; ++half) {
      for (int k = 0; k < sharersPerHalf; ++k) {
        // Named to be stored before the whole picture.
        const QString id = QStringLiteral("half-%1-%2").arg(half).arg(k);
        // The left half uses seeds 2 to 4 and the right half 5 to 7, and the whole picture has
        // seed 1. No seed comes up twice, so two sharers have nothing in common but the half they
        // took from the whole.
        sharers[id] = withHalfOf(std::uint64_t(2 + half * 3 + k), half);
        ASSERT_TRUE(ModelImageDetector::trainModel(imageFromGrey(sharers[id]), id, pictureCenter, focusRadius));
      }
    }
    ASSERT_TRUE(train(QStringLiteral("whole"), 1));
    // The last sharer of the left half is the hardest one to find: the others of that half hold
    // the same details and are stored before it, and so is favoured on ties.
    const QString lastLeft = QStringLiteral("half-0-%1").arg(sharersPerHalf - 1);

    struct Case {
      QString shownId;
      const cv::Mat* shown;
      Placement placement;
    };
    // The cases point into the map and at the whole picture. Elements of a std::map stay where
    // they are, and nothing is added to it while the cases are in use.
    const std::vector<Case> cases{{QStringLiteral("whole"), &whole, Placement{}},
                                  {QStringLiteral("whole"), &whole, Placement{0.2, 0.9, {330, 560}}},
                                  {lastLeft, &sharers[lastLeft], Placement{-0.1, 1.1, {380, 660}}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.shownId.toStdString());
      consumer.found.clear();
      EXPECT_EQ(ModelImageDetector::detectFrame(frame(99, c.shown, c.placement), &consumer), c.shownId);
      // Other models that share details may be reported too, so the shown one is looked up by id
      // instead of being expected alone or first.
      const auto found = std::find_if(consumer.found.begin(), consumer.found.end(),
                                      [&](const auto& each) { return each.modelId == c.shownId; });
      ASSERT_NE(found, consumer.found.end());
      expectPlacedAt(*found, c.placement);
    }
  }
}

// A server's or camera's picture may be many times a frame's size: it is trained as it would be read at the longest
// side that frames need, its focus circle where it lies on that, and found as the picture itself is.
TEST_F(ModelImageDetectorTest, ALargePictureIsTrainedAsItIsReadShrunkToAFramesScale) {
  cv::Mat enlarged;
  cv::resize(pictureMatrix(1), enlarged, {}, 4, 4, cv::INTER_LINEAR);
  // Off the centre of a wider ground, so that the focus circle moves with the shrinking on both axes.
  cv::Mat ground(1800, 2400, CV_8UC1, cv::Scalar(128));
  enlarged.copyTo(ground(cv::Rect(500, 100, enlarged.cols, enlarged.rows)));
  const QImage large = imageFromGrey(ground);
  // The point goes through the same steps as the picture: enlarged four times, then moved by the
  // offset at which it was pasted into the ground.
  const QPointF center(500 + 4 * pictureCenter.x(), 100 + 4 * pictureCenter.y());
  const float radius = 4 * focusRadius;
  // The ground is 2400 by 1800, so its height is three quarters of its width. Keeping that
  // proportion makes the shrinking factor the same on both axes.
  const QSize shrunk(ModelImageDetector::maximumPictureSide, ModelImageDetector::maximumPictureSide * 3 / 4);
  ASSERT_TRUE(large.save(path(QStringLiteral("large.png"))));
  ASSERT_TRUE(large.save(path(QStringLiteral("large.jpg")), nullptr, 95));

  struct Case {
    const char* name;
    std::function<std::optional<ModelImageDetector::PictureModel>()> train;
    // The picture as the model should have been trained from.
    QImage expected;
  };
  // A reader that is given a scaled size may shrink while it decodes, and its pixels need not
  // equal those of an image scaled in memory. The files are therefore compared with what such a
  // reader returns.
  const auto readShrunk = [&](const QString& name) {
    QImageReader reader(path(name));
    reader.setScaledSize(shrunk);
    return reader.read();
  };
  // The returned function runs only after this one has ended, so it holds copies of the name,
  // centre and radius. A reference to the name parameter would be dangling by then.
  const auto fromFile = [&](const QString& name) {
    return [=, this] {
      return ModelImageDetector::modelOfPictureFile(path(name), QStringLiteral("m"), center, radius);
    };
  };
  const std::vector<Case> cases{
      {"in memory", [&] { return ModelImageDetector::modelOfPicture(large, QStringLiteral("m"), center, radius); },
       large.scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)},
      {"a PNG file", fromFile(QStringLiteral("large.png")), readShrunk(QStringLiteral("large.png"))},
      {"a JPEG file", fromFile(QStringLiteral("large.jpg")), readShrunk(QStringLiteral("large.jpg"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.expected.size(), shrunk);
    const QPointF shrunkCenter(center.x() * shrunk.width() / large.width(),
                               center.y() * shrunk.height() / large.height());
    // One factor is enough for the radius, as width and height shrink alike; a centre needs its
    // two axes scaled separately only because they have different lengths to start from.
    const float shrunkRadius = float(radius * double(shrunk.width()) / large.width());
    const auto expected =
        ModelImageDetector::modelOfPicture(c.expected, QStringLiteral("m"), shrunkCenter, shrunkRadius);
    const auto model = c.train();
    ASSERT_TRUE(expected && model);
    ASSERT_EQ(model->keyPoints.size(), expected->keyPoints.size());
    double farthest = 0;
    for (std::size_t i = 0; i < model->keyPoints.size(); ++i)
      farthest = std::max(farthest, double(cv::norm(model->keyPoints[i].pt - expected->keyPoints[i].pt)));
    // Keypoints are in units of the focus radius, so this allows a hundred-thousandth of it,
    // enough for rounding in the centre and radius. The descriptors must agree to the last bit, as
    // a Hamming distance of 0 demands.
    EXPECT_LT(farthest, 1e-5);
    EXPECT_EQ(cv::norm(model->descriptors, expected->descriptors, cv::NORM_HAMMING), 0.0);

    // The models so far were only returned, not stored, so the model has to be added before a
    // search can find it. Later rounds replace it under the same id.
    ModelImageDetector::addModel(QStringLiteral("m"), *model);
    const Placement placement{0.2, 0.9, {330, 560}};
    consumer.found.clear();
    // The frame shows the picture at its original size, not the enlarged one. The pose still fits,
    // because the model measures in focus radii and not in pixels of the picture it was trained
    // from.
    EXPECT_EQ(ModelImageDetector::detectFrame(frameShowing(1, placement), &consumer), QStringLiteral("m"));
    ASSERT_EQ(consumer.found.size(), 1u);
    expectPlacedAt(consumer.found[0], placement);
  }
}

TEST_F(ModelImageDetectorTest, APictureFileThatCannotBeReadGivesNoModelAndSaysWhy) {
  QFile text(path(QStringLiteral("text.jpg")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no picture at all");
  // Closing writes out the buffered text, so the detector meets a file with content that is no
  // image, unlike the second name, for which there is no file.
  text.close();
  for (const QString& name : {QStringLiteral("text.jpg"), QStringLiteral("absent.jpg")}) {
    SCOPED_TRACE(name.toStdString());
    // A fresh capture per name, so that exactly one line can be expected each time.
    LogCapture log;
    EXPECT_EQ(ModelImageDetector::modelOfPictureFile(path(name), QStringLiteral("m"), pictureCenter, focusRadius),
              std::nullopt);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Picture %1 of model m could not be read: ").arg(name)))
        << log.lines()[0].toStdString();
  }
}

// Models were once written with every feature of their picture: a busy picture's kept thousands, and cost their
// memory and time in every frame. Read again, such a model keeps its strongest features with their descriptors and is
// written so, once.
TEST_F(ModelImageDetectorTest, AModelWrittenWithMoreFeaturesThanAModelKeepsIsBroughtDownToItsStrongestOnce) {
  const cv::Mat busy = shapes(5, {pictureSize, pictureSize}, 900);
  ModelImageDetector::PictureModel every;
  // Calling AKAZE directly goes round the training, which would keep only the strongest features.
  // The loop below then brings the keypoints into the form a model holds, relative to the focus
  // centre and in focus radii.
  cv::AKAZE::create()->detectAndCompute(busy, cv::noArray(), every.keyPoints, every.descriptors);
  for (cv::KeyPoint& keyPoint : every.keyPoints) {
    keyPoint.pt = {(keyPoint.pt.x - float(pictureCenter.x())) / focusRadius,
                   (keyPoint.pt.y - float(pictureCenter.y())) / focusRadius};
  }
  const std::size_t cap = ModelImageDetector::maximumModelKeyPoints;
  ASSERT_GT(every.keyPoints.size(), 2 * cap);
  // Takes the first features in detection order, not by strength, so the weak ones are spread
  // among the strong. The descriptors are cloned because rowRange() only gives a view into the
  // full matrix.
  const auto firstOf = [&](std::size_t count) {
    ModelImageDetector::PictureModel model;
    model.keyPoints.assign(every.keyPoints.begin(), every.keyPoints.begin() + std::ptrdiff_t(count));
    model.descriptors = every.descriptors.rowRange(0, int(count)).clone();
    return model;
  };
  // A file that cannot be opened gives an empty array.
  const auto bytesOf = [](const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  };

  struct Case {
    const char* name;
    std::size_t written;
  };
  // The busy picture's last, so that its file is the one found below.
  const std::vector<Case> cases{{"fewer", 120},
                                {"as many as kept", cap},
                                {"one more than kept", cap + 1},
                                {"every feature of a busy picture", every.keyPoints.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelImageDetector::PictureModel written = firstOf(c.written);
    const QString file = path(QStringLiteral("old.modelAkaze.yaml"));
    ASSERT_TRUE(ModelImageDetector::writeModelFile(file, written, QStringLiteral("old")));
    const QByteArray before = bytesOf(file);
    // The strongest, in the order the file holds them.
    std::vector<std::size_t> strongest(c.written);
    // Works out the expected features as indices: order them by falling response, cut at the
    // limit, then restore the order of the file. With responses 0.3, 0.1, 0.5 and a limit of 2
    // that gives 2, 0, 1, then 2, 0 and finally 0, 2. The stable sort prefers the earlier of two
    // equally strong features.
    std::iota(strongest.begin(), strongest.end(), 0);
    std::stable_sort(strongest.begin(), strongest.end(), [&](std::size_t a, std::size_t b) {
      return written.keyPoints[a].response > written.keyPoints[b].response;
    });
    strongest.resize(std::min(c.written, cap));
    std::sort(strongest.begin(), strongest.end());

    LogCapture log;
    const auto model = ModelImageDetector::readModelFile(file);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->keyPoints.size(), strongest.size());
    ASSERT_EQ(model->descriptors.rows, int(strongest.size()));
    for (std::size_t i = 0; i < strongest.size(); ++i) {
      const cv::KeyPoint& kept = model->keyPoints[i];
      const cv::KeyPoint& original = written.keyPoints[strongest[i]];
      ASSERT_TRUE(kept.pt == original.pt && kept.response == original.response) << "keypoint " << i;
      // A keypoint and its descriptor belong together by row number alone, so leaving out features
      // must remove the same rows from both. Were they to shift against each other, the model
      // would still load but match the wrong places.
      const cv::Mat originalDescriptor = written.descriptors.row(int(strongest[i]));
      ASSERT_EQ(cv::norm(model->descriptors.row(int(i)), originalDescriptor, cv::NORM_HAMMING), 0) << "keypoint " << i;
    }
    // A model of exactly 300 features is left as it is; one of 301 is the first to be brought
    // down.
    const bool broughtDown = c.written > cap;
    EXPECT_EQ(log.lines(), broughtDown ? QStringList{QStringLiteral("Picture model file old.modelAkaze.yaml brought "
                                                                    "from %1 to 300 features")
                                                         .arg(c.written)}
                                       : QStringList{});
    // The file changes exactly when features were dropped. A model within the limit must not be
    // written again, not even with equal content in another form.
    EXPECT_EQ(bytesOf(file) == before, !broughtDown);

    const QByteArray rewritten = bytesOf(file);
    // The second read meets a file that is already within the limit, so it adds no log line and
    // leaves the bytes alone.
    const auto again = ModelImageDetector::readModelFile(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->keyPoints.size(), model->keyPoints.size());
    EXPECT_EQ(bytesOf(file), rewritten) << "written once";
    EXPECT_EQ(log.lines().size(), broughtDown ? 1 : 0);
    // The listing also shows that rewriting leaves no temporary file or second copy beside the
    // model.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.modelAkaze.yaml")});
  }

  ASSERT_TRUE(ModelImageDetector::loadModelFromFile(path(QStringLiteral("old.modelAkaze.yaml")), QStringLiteral("m")));
  const Placement placement{-0.2, 1.1, {380, 700}};
  EXPECT_EQ(ModelImageDetector::detectFrame(frame(99, &busy, placement), &consumer), QStringLiteral("m"));
  ASSERT_EQ(consumer.found.size(), 1u);
  expectPlacedAt(consumer.found[0], placement);
}

// Holds copies of everything one search produced, so that results of several searches can be
// compared after their consumers are gone.
struct Search {
  std::optional<QString> answer;
  QStringList askedFactors;
  std::vector<RecordingConsumer::Found> found;
};

Search searchWithThreads(const QImage& shown, int threads) {
  // The count is set in the detector itself and stays in force after this function returns; the
  // fixture's TearDown() resets it.
  ModelImageDetector::setSearchThreads(threads);
  RecordingConsumer consumer;
  const auto answer = ModelImageDetector::detectFrame(shown, &consumer);
  return {answer, consumer.askedFactors, consumer.found};
}

// Pictures are painted in order, so where the two overlap the second covers the first. Only the
// background is blurred, as the pictures are drawn after the blur.
QImage frameShowingTwo(std::uint64_t first, const Placement& firstPlacement, std::uint64_t second,
                       const Placement& secondPlacement) {
  cv::Mat grey = shapes(99, {frameWidth, frameHeight}, 250);
  cv::GaussianBlur(grey, grey, {5, 5}, 0);
  for (const auto& [seed, placement] : {std::pair(first, firstPlacement), std::pair(second, secondPlacement)}) {
    // The transparent border leaves pixels outside the warped picture untouched. With a constant
    // border the second warp would wipe out the background and the first picture.
    cv::warpPerspective(pictureMatrix(seed), grey, placement.homography(), grey.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
  }
  return imageFromGrey(grey);
}

// Splitting a frame's queries into slices searched in parallel must not change a single answer: the same
// models reach acceptance, and the same ones are reported with bit-identical qualities and poses.
TEST_F(ModelImageDetectorTest, TheParallelSearchAnswersExactlyWhatTheSerialSearchAnswers) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed)
    ASSERT_TRUE(train(QStringLiteral("picture-%1").arg(seed, 2, 10, QLatin1Char('0')), seed));
  // The index is finished before the first search, and no model changes afterwards, so all
  // searches use the same one. An index built in between would draw other LSH tables, and exact
  // equality could no longer be expected.
  ModelImageDetector::waitForMatcher();

  struct Case {
    const char* name;
    QImage shown;
    std::size_t reported;
  };
  const std::vector<Case> cases{
      {"no picture", frame(99), 0},
      {"upright", frameShowing(1, Placement{}), 1},
      {"turned", frameShowing(5, Placement{0.3, 1.0, {330, 500}}), 1},
      {"turned the other way and larger", frameShowing(8, Placement{-0.3, 1.3, {400, 800}}), 1},
      {"stronger perspective", frameShowing(6, Placement{0.1, 1.0, {360, 700}, 0.25}), 1},
      {"two pictures", frameShowingTwo(3, Placement{0.1, 0.7, {360, 330}}, 7, Placement{-0.1, 0.7, {360, 950}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One thread gives the reference. The number of reports is checked on it first, since equal
    // results would prove little if neither search found the picture.
    const Search serial = searchWithThreads(c.shown, 1);
    EXPECT_EQ(serial.found.size(), c.reported);
    // As many slices as threads, fewer, and slices of a single row.
    for (const int threads : {0, 3, 5000}) {
      SCOPED_TRACE(threads);
      const Search parallel = searchWithThreads(c.shown, threads);
      EXPECT_EQ(parallel.answer, serial.answer);
      EXPECT_EQ(parallel.askedFactors, serial.askedFactors);
      // Stops here when the sizes differ, as the loop below indexes both lists.
      ASSERT_EQ(parallel.found.size(), serial.found.size());
      for (std::size_t i = 0; i < serial.found.size(); ++i) {
        EXPECT_EQ(parallel.found[i].modelId, serial.found[i].modelId);
        // Quality, radius and angle are compared without a tolerance: even matches merged in
        // another order, which could shift a sum in its last bit, would count as a difference.
        EXPECT_EQ(parallel.found[i].quality, serial.found[i].quality);
        EXPECT_EQ(parallel.found[i].position, serial.found[i].position);
        EXPECT_EQ(parallel.found[i].radius, serial.found[i].radius);
        EXPECT_EQ(parallel.found[i].angle, serial.found[i].angle);
      }
    }
  }
}

TEST_F(ModelImageDetectorTest, ASavedModelLoadsBackAndIsFoundTheSame) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  const QImage shown = frameShowing(1, Placement{0.2, 0.9});
  ASSERT_EQ(ModelImageDetector::detectFrame(shown, &consumer), QStringLiteral("m"));
  const auto before = consumer.found.at(0);
  // Taken as a copy, because removing the model below erases the entry that a reference would
  // point to.
  const auto trained = ModelImageDetector::pictureModels().at("m");
  const QString file = path(QStringLiteral("m.modelAkaze.yaml"));
  ASSERT_TRUE(ModelImageDetector::saveModelToFile(file, QStringLiteral("m")));

  // Reads the file with plain OpenCV and not with the detector, so this fixes the layout on disk:
  // a change that the detector could write and read back consistently would still fail here.
  cv::FileStorage storage(file.toStdString(), cv::FileStorage::READ);
  ASSERT_TRUE(storage.isOpened());
  EXPECT_TRUE(storage["keyPoints"].isSeq());
  EXPECT_EQ(storage["keyPoints"].size(), trained.keyPoints.size());
  // A keypoint is a nested sequence of seven numbers: x, y, size, angle, response, octave and
  // class id.
  EXPECT_EQ(storage["keyPoints"][0].size(), 7u);
  cv::Mat descriptors;
  storage["descriptors"] >> descriptors;
  EXPECT_EQ(cv::norm(descriptors, trained.descriptors, cv::NORM_HAMMING), 0.0);
  EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.modelAkaze.yaml")});

  EXPECT_TRUE(ModelImageDetector::removeModel(QStringLiteral("m")));
  // Shows that the removal took effect, so that the later find can only come from the loaded file.
  EXPECT_EQ(ModelImageDetector::detectFrame(shown), std::nullopt);

  ASSERT_TRUE(ModelImageDetector::loadModelFromFile(file, QStringLiteral("m")));
  const auto& loaded = ModelImageDetector::pictureModels().at("m");
  ASSERT_EQ(loaded.keyPoints.size(), trained.keyPoints.size());
  for (std::size_t i = 0; i < loaded.keyPoints.size(); ++i) {
    const cv::KeyPoint& a = loaded.keyPoints[i];
    const cv::KeyPoint& b = trained.keyPoints[i];
    // Exact comparison, so the numbers must survive the way through text without losing a bit.
    ASSERT_TRUE(a.pt == b.pt && a.size == b.size && a.angle == b.angle && a.response == b.response &&
                a.octave == b.octave && a.class_id == b.class_id)
        << "keypoint " << i;
  }
  // A loaded model has no place in the matcher until the next index is built.
  EXPECT_EQ(loaded.matcherIndex, -1);

  consumer.found.clear();
  EXPECT_EQ(ModelImageDetector::detectFrame(shown, &consumer), QStringLiteral("m"));
  ASSERT_EQ(consumer.found.size(), 1u);
  // The LSH tables are drawn anew with every index, so neighbours may differ slightly between rebuilds.
  EXPECT_NEAR(consumer.found[0].quality, before.quality, 0.02);
  EXPECT_NEAR(consumer.found[0].position.x(), before.position.x(), 1.0);
  EXPECT_NEAR(consumer.found[0].position.y(), before.position.y(), 1.0);
  EXPECT_NEAR(consumer.found[0].radius, before.radius, before.radius * 0.01);
}

TEST_F(ModelImageDetectorTest, SavingReplacesTheWholeFileOrNothing) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  const QString file = path(QStringLiteral("m.modelAkaze.yaml"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Fills the target with junk beforehand. If saving wrote over the start without dropping the
    // rest, the leftover would follow the model and spoil the load below.
    old.write(QByteArray(500000, 'x'));
  }
  ASSERT_TRUE(ModelImageDetector::saveModelToFile(file, QStringLiteral("m")));
  EXPECT_TRUE(ModelImageDetector::loadModelFromFile(file, QStringLiteral("copy")));
  EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.modelAkaze.yaml")});

  LogCapture log;
  // The directory does not exist, so nothing can be written; the failure is returned and also
  // logged.
  EXPECT_FALSE(
      ModelImageDetector::saveModelToFile(path(QStringLiteral("missing/m.modelAkaze.yaml")), QStringLiteral("m")));
  EXPECT_FALSE(log.lines().isEmpty());
  EXPECT_FALSE(ModelImageDetector::saveModelToFile(path(QStringLiteral("unknown.yaml")), QStringLiteral("unknown")));
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("unknown.yaml"))));
  // Removing an id that is not stored also counts as success, and the two models, "m" and "copy",
  // stay.
  EXPECT_TRUE(ModelImageDetector::removeModel(QStringLiteral("unknown")));
  EXPECT_EQ(ModelImageDetector::pictureModels().size(), 2u);
}

TEST_F(ModelImageDetectorTest, LoadingMarksTheMatcherStaleEvenWhenItFails) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  // Only serves to bring the matcher up to date, so that the change to stale below can be put down
  // to the failed load.
  ModelImageDetector::detectFrame(frameShowing(1, Placement{}));
  ASSERT_TRUE(ModelImageDetector::matcherUpToDate());
  EXPECT_FALSE(ModelImageDetector::loadModelFromFile(path(QStringLiteral("absent.yaml")), QStringLiteral("m")));
  EXPECT_FALSE(ModelImageDetector::matcherUpToDate());
  // The failed load leaves the model stored earlier under that id in place.
  EXPECT_EQ(ModelImageDetector::pictureModels().size(), 1u);
}

cv::Mat zeros(int rows, int cols, int type) { return cv::Mat(rows, cols, type, cv::Scalar::all(0)); }

// Writes through OpenCV directly, so keypoints and descriptors can disagree in ways that saving a
// model would not produce. Without a matrix the descriptors node is missing altogether, which
// differs from an empty one. The storage is closed when the function ends, so the file is complete
// on return.
void writeModelFile(const QString& file, int keyPoints, const std::optional<cv::Mat>& descriptors) {
  cv::FileStorage storage(file.toStdString(), cv::FileStorage::WRITE);
  cv::write(storage, "keyPoints", std::vector<cv::KeyPoint>(std::size_t(keyPoints), cv::KeyPoint(0.1f, 0.2f, 4.8f)));
  if (descriptors) storage << "descriptors" << *descriptors;
}

TEST_F(ModelImageDetectorTest, DamagedModelFilesAreRefusedAndChangeNothing) {
  const QString good = path(QStringLiteral("good.yaml"));
  // This model of five keypoints is the one that must survive all the failed loads under the same
  // id.
  writeModelFile(good, 5, zeros(5, 61, CV_8UC1));
  ASSERT_TRUE(ModelImageDetector::loadModelFromFile(good, QStringLiteral("m")));

  struct Case {
    const char* name;
    std::function<void(const QString&)> write;
    QString logStart;
  };
  // Returns a function that holds its own copy of the content, since it runs later, from the loop.
  // An ASSERT inside it ends only that function and not the test.
  const auto bytes = [](const QByteArray& content) {
    return [content](const QString& file) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(content);
    };
  };
  const auto model = [](int keyPoints, std::optional<cv::Mat> descriptors) {
    return [=](const QString& file) { writeModelFile(file, keyPoints, descriptors); };
  };
  // The two beginnings tell the failures apart: "refused" for content that was parsed but does not
  // form a model, "could not be read" for content that is no readable storage. A file with just
  // the header falls under the first, an empty file under the second.
  const QString refused = QStringLiteral("Picture model file damaged.yaml refused: ");
  const QString unreadable = QStringLiteral("Picture model file damaged.yaml could not be read: ");
  const std::vector<Case> cases{
      {"fewer descriptor rows than keypoints", model(5, zeros(4, 61, CV_8UC1)), refused},
      {"keypoints without descriptors", model(5, std::nullopt), refused},
      {"descriptors without keypoints", model(0, zeros(3, 61, CV_8UC1)), refused},
      {"descriptors of 32 columns", model(5, zeros(5, 32, CV_8UC1)), refused},
      {"descriptors of floats", model(5, zeros(5, 61, CV_32FC1)), refused},
      {"descriptors of two channels", model(5, zeros(5, 61, CV_8UC2)), refused},
      {"not a file storage", bytes("\x01\x02keyPoints: [ unclosed\n\xff"), unreadable},
      {"an empty file", bytes({}), unreadable},
      {"only the header", bytes("%YAML:1.0\n---\n"), refused},
      {"other nodes only", bytes("%YAML:1.0\n---\nother: 1\n"), refused},
      // OpenCV's reader would overflow the stack on these, where no exception can be caught.
      {"brackets 50,000 deep", bytes("%YAML:1.0\n---\nkeyPoints: " + QByteArray(50000, '[') + QByteArray(50000, ']')),
       unreadable},
      {"sequences 50,000 deep", bytes("%YAML:1.0\n---\nkeyPoints:\n  " + QByteArray("- ").repeated(50000) + "1\n"),
       unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(QStringLiteral("damaged.yaml"));
    c.write(file);
    LogCapture log;
    EXPECT_FALSE(ModelImageDetector::loadModelFromFile(file, QStringLiteral("m")));
    // One line gives the reason, the other tells what became of the file.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith(c.logStart)) << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[1].startsWith("Damaged file damaged.yaml")) << log.lines()[1].toStdString();
    ASSERT_EQ(ModelImageDetector::pictureModels().size(), 1u);
    const auto& kept = ModelImageDetector::pictureModels().at("m");
    EXPECT_EQ(kept.keyPoints.size(), 5u);
    EXPECT_EQ(kept.descriptors.rows, 5);
    // Set aside, so that training the model again from its picture cannot overwrite the evidence.
    EXPECT_FALSE(QFile::exists(file));
    // From the second case on, a file of this name is left over from the case before, and setting
    // the next one aside must succeed all the same.
    EXPECT_TRUE(QFile::exists(file + ".damaged"));
  }
}

TEST_F(ModelImageDetectorTest, AModelWithoutKeypointsIsSavedWithBothNodesAndLoadsEmpty) {
  // A plain picture has nothing to find.
  QImage plain(TestPictures::picture(1).size(), QImage::Format_RGB32);
  plain.fill(Qt::gray);
  // Training reports failure yet stores the model without keypoints, and that stored model is what
  // gets saved next.
  EXPECT_FALSE(ModelImageDetector::trainModel(plain, QStringLiteral("plain"), pictureCenter, focusRadius));
  ASSERT_TRUE(ModelImageDetector::pictureModels().at("plain").keyPoints.empty());
  const QString file = path(QStringLiteral("plain.yaml"));
  ASSERT_TRUE(ModelImageDetector::saveModelToFile(file, QStringLiteral("plain")));
  removeAllModels();

  // Both nodes are present and agree on nothing being there, so the file is accepted, unlike one
  // with only a header, where the nodes are missing.
  ASSERT_TRUE(ModelImageDetector::loadModelFromFile(file, QStringLiteral("m")));
  EXPECT_TRUE(ModelImageDetector::pictureModels().at("m").keyPoints.empty());
  EXPECT_EQ(ModelImageDetector::detectFrame(frame(99), &consumer), std::nullopt);
  EXPECT_TRUE(consumer.askedFactors.isEmpty());
}

TEST_F(ModelImageDetectorTest, OnlyTheFormThatSavingWritesReachesOpenCV) {
  ASSERT_TRUE(train(QStringLiteral("m"), 1));
  const QString saved = path(QStringLiteral("m.yaml"));
  ASSERT_TRUE(ModelImageDetector::saveModelToFile(saved, QStringLiteral("m")));
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The bytes of a really saved model are the base for the size cases and prove that the check
  // lets the detector's own output through.
  const QByteArray model = file.readAll();
  const int depth = ModelImageDetector::maximumModelFileDepth;
  const qsizetype size = ModelImageDetector::maximumModelFileBytes;

  struct Case {
    const char* name;
    QByteArray content;
    bool accepted;
  };
  // The limits are met exactly and then passed by one: newlines fill the model up to the largest
  // size and then to one byte more, and brackets go to the allowed depth and then one deeper. In
  // the one-line sequences the key is a level of its own, so as many dashes as the depth allows
  // already make one too many.
  const std::vector<Case> cases{
      {"a saved model", model, true},
      {"a saved model padded to the largest size", model + QByteArray(size - model.size(), '\n'), true},
      {"one byte more", model + QByteArray(size - model.size() + 1, '\n'), false},
      {"brackets as deep as allowed", QByteArray(depth, '[') + QByteArray(depth, ']'), true},
      {"one bracket deeper", QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']'), false},
      {"brackets 50,000 deep", QByteArray(50000, '['), false},
      {"sequences on one line", "keyPoints:\n  " + QByteArray("- ").repeated(depth) + "1\n", false},
      {"keys on one line", QByteArray("a: ").repeated(depth + 1) + "1\n", false},
      {"ever deeper lines",
       [depth] {
         QByteArray text;
         // Counts from 0 up to and including the depth, which gives one more line than levels are
         // allowed. The lines are indented by one space more each time, so nesting by indentation
         // is limited just like brackets.
         for (int level = 0; level <= depth; ++level) text += QByteArray(level, ' ') + "a:\n";
         return text;
       }(),
       false},
      {"a quoted word", "dt: \"2u\"\n", true},
      {"a quoted bracket", "keyPoints: \"]\"\n", false},
      {"an open quote", "keyPoints: \"[[[\n", false},
      {"a mapping in braces", "keyPoints: {}\n", false},
      {"XML", "<?xml version=\"1.0\"?>\n<opencv_storage/>\n", false},
      {"a tab", "keyPoints:\t[]\n", false},
      {"a zero byte", QByteArray("keyPoints: []\n") + '\0', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check looks at the bytes alone and returns a description of what is wrong, or nothing
    // when the content may be passed on. That is why acceptance is the absence of a problem below.
    const auto problem = ModelImageDetector::modelFileProblem(c.content);
    EXPECT_EQ(!problem, c.accepted) << problem.value_or(QString()).toStdString();
  }
}

}  // namespace

}  // namespace model_image_detector_test
