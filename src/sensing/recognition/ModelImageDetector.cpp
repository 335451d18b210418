#include "sensing/recognition/ModelImageDetector.h"

#include "core/FileStore.h"
#include "platform/app/Log.h"
#include "sensing/recognition/MatchFilter.h"
#include "sensing/recognition/PictureIndex.h"
#include "sensing/recognition/PictureIndexBuilder.h"

#include <QFileInfo>
#include <QImageReader>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t minimumKeyPoints = 4;
constexpr int descriptorBytes = 61;
constexpr float maximumTilt = 0.5f;
// A frame rarely shows more pictures than this, and each one matched costs a match against the whole frame.
constexpr int maximumMatchedPictures = 16;
const char* const keyPointsNode = "keyPoints";
const char* const descriptorsNode = "descriptors";

ModelImageDetector::PictureModels models;
// Whether the index being searched or built covers the store as it is.
bool upToDate = false;
std::atomic<int> searchThreads = 0;

const cv::Ptr<cv::AKAZE>& featureDetector() {
  static const cv::Ptr<cv::AKAZE> detector =
      cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.001f, 4, 4, cv::KAZE::DIFF_PM_G2);
  return detector;
}

QString reason(const std::exception& error) { return QString::fromUtf8(error.what()).simplified(); }

std::vector<cv::KeyPoint> withinFocusCircle(const std::vector<cv::KeyPoint>& keyPoints, QPointF center, float radius) {
  const auto cx = float(center.x());
  const auto cy = float(center.y());
  std::vector<cv::KeyPoint> kept;
  for (const cv::KeyPoint& keyPoint : keyPoints) {
    const double dx = keyPoint.pt.x - cx;
    const double dy = keyPoint.pt.y - cy;
    if (std::sqrt(dx * dx + dy * dy) <= double(radius)) kept.push_back(keyPoint);
  }
  return kept;
}

void normalise(std::vector<cv::KeyPoint>& keyPoints, QPointF center, float radius) {
  const auto cx = float(center.x());
  const auto cy = float(center.y());
  for (cv::KeyPoint& keyPoint : keyPoints) keyPoint.pt = {(keyPoint.pt.x - cx) / radius, (keyPoint.pt.y - cy) / radius};
}

QSize trainingSize(QSize size) {
  const int side = ModelImageDetector::maximumPictureSide;
  if (size.width() <= side && size.height() <= side) return size;
  return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
}

// A picture no larger than it is trained at, and its focus circle where it lies on that.
struct TrainingPicture {
  QImage image;
  QPointF center;
  float radius;
};

TrainingPicture scaledTo(QImage image, QSize original, QPointF center, float radius) {
  if (image.size() == original) return {std::move(image), center, radius};
  const double xScale = double(image.width()) / original.width();
  const double yScale = double(image.height()) / original.height();
  return {std::move(image), {center.x() * xScale, center.y() * yScale}, float(radius * xScale)};
}

TrainingPicture shrunkForTraining(const QImage& image, QPointF center, float radius) {
  const QSize size = trainingSize(image.size());
  if (size == image.size()) return {image, center, radius};
  return scaledTo(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), image.size(), center, radius);
}

// A model written before models kept only their strongest features keeps them now, each with its own descriptor.
bool bringToFeatureCap(ModelImageDetector::PictureModel& model) {
  const auto cap = std::size_t(ModelImageDetector::maximumModelKeyPoints);
  if (model.keyPoints.size() <= cap) return false;
  std::vector<int> order(model.keyPoints.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return model.keyPoints[std::size_t(a)].response > model.keyPoints[std::size_t(b)].response;
  });
  order.resize(cap);
  // In the file's order: the model is the file's, less its weakest features.
  std::sort(order.begin(), order.end());
  ModelImageDetector::PictureModel kept;
  kept.matcherIndex = model.matcherIndex;
  for (const int index : order) {
    kept.keyPoints.push_back(model.keyPoints[std::size_t(index)]);
    kept.descriptors.push_back(model.descriptors.row(index));
  }
  model = std::move(kept);
  return true;
}

// Models without descriptors stay out of the index: an index over empty matrices is not usable. The
// positions are set in the store too, so that it shows where each model is searched.
ModelImageDetector::PictureModels snapshotForIndex() {
  int index = 0;
  for (auto& [key, model] : models) model.matcherIndex = model.descriptors.empty() ? -1 : index++;
  return models;
}

// The build runs on its own thread; the store is copied here, while the caller's lock keeps it still.
void requestIndexIfStale() {
  if (upToDate) return;
  PictureIndexBuilder::shared().request(snapshotForIndex());
  upToDate = true;
}

// A frame is searched with the newest index there is, while a newer one may still be being built. Only
// when there is none at all does it wait, since it has nothing else to search with.
std::shared_ptr<const PictureIndex> indexToSearch() {
  PictureIndexBuilder& builder = PictureIndexBuilder::shared();
  if (auto latest = builder.latest()) return latest;
  return builder.awaitLatest();
}

// More slices than threads, so that a slice of slow rows does not hold up the frame while other threads idle.
int searchParts() {
  const int threads = searchThreads;
  return threads == 1 ? 1 : 4 * (threads > 0 ? threads : cv::getNumThreads());
}

struct Pose {
  QPointF position;
  double radius;
  float angle;
};

// Where the focus circle lies in the frame, from four points a quarter radius around its centre.
std::optional<Pose> poseInFrame(const std::vector<cv::Point2f>& modelPoints,
                                const std::vector<cv::Point2f>& framePoints) {
  const cv::Mat homography = cv::findHomography(modelPoints, framePoints, cv::RANSAC, 5.0, cv::noArray(), 2000, 0.995);
  if (homography.rows < 3 || homography.cols < 3) return std::nullopt;
  const std::vector<cv::Point2f> quarter{{0.25f, 0.0f}, {0.0f, 0.25f}, {-0.25f, 0.0f}, {0.0f, -0.25f}};
  std::vector<cv::Point2f> p;
  cv::perspectiveTransform(quarter, p, homography);
  const float angle = std::atan2(p[0].y - p[2].y, p[0].x - p[2].x);
  if (std::abs(angle) > maximumTilt) return std::nullopt;
  const cv::Point2f position((p[0].x + p[1].x + p[2].x + p[3].x) * 0.25f, (p[0].y + p[1].y + p[2].y + p[3].y) * 0.25f);
  double radius = 0.0;
  for (const cv::Point2f& point : p) radius += std::hypot(double(point.x - position.x), double(point.y - position.y));
  return Pose{QPointF(position.x, position.y), radius, angle};
}

// The frame descriptors that voted for one picture, with their two nearest descriptors within it, in frame order.
struct Support {
  std::vector<MatchFilter::Neighbours> neighbours;
  std::vector<cv::KeyPoint> frameKeyPoints;
};

Support supportOf(const PictureIndex& index, const PictureIndex::Vote& vote, const cv::Mat& frameDescriptors,
                  const std::vector<cv::KeyPoint>& frameKeyPoints) {
  Support support{index.pictureNeighbours(frameDescriptors, vote), {}};
  for (const int row : vote.frameRows) support.frameKeyPoints.push_back(frameKeyPoints[std::size_t(row)]);
  return support;
}

// Answers the model's quality when it is found in the frame (and reports it), none when it is skipped.
std::optional<double> findModel(const QString& modelId, const ModelImageDetector::PictureModel& model,
                                const Support& support, FoundModelsConsumer* consumer) {
  const std::vector<cv::KeyPoint>& frameKeyPoints = support.frameKeyPoints;
  const auto filtered = MatchFilter::filter(support.neighbours, model.matcherIndex, frameKeyPoints, model.keyPoints);
  const double quality = MatchFilter::quality(filtered.countedMatches, model.keyPoints.size());
  const std::size_t pairs = MatchFilter::pointPairCount(filtered.keptMatches);
  if (pairs < MatchFilter::minimumPointPairs) return std::nullopt;
  const double factor = consumer ? consumer->getAcceptanceFactor(modelId) : MatchFilter::defaultAcceptanceFactor;
  if (!MatchFilter::isAccepted(quality, factor)) return std::nullopt;
  std::vector<cv::Point2f> modelPoints;
  std::vector<cv::Point2f> framePoints;
  for (std::size_t i = 0; i < pairs; ++i) {
    const MatchFilter::KeptMatch& match = filtered.keptMatches[i];
    modelPoints.push_back(model.keyPoints[std::size_t(match.trainIndex)].pt);
    framePoints.push_back(frameKeyPoints[std::size_t(match.queryIndex)].pt);
  }
  const auto pose = poseInFrame(modelPoints, framePoints);
  if (!pose) return std::nullopt;
  if (consumer) consumer->onModelFound(modelId, quality, pose->position, pose->radius, pose->angle);
  return quality;
}

std::optional<QString> detect(const cv::Mat& matrix, FoundModelsConsumer* consumer) {
  const auto& detector = featureDetector();
  if (!detector) return std::nullopt;
  // Asked for first, so that a build the frame may have to wait for runs while its keypoints are found.
  requestIndexIfStale();
  std::vector<cv::KeyPoint> frameKeyPoints;
  cv::Mat frameDescriptors;
  detector->detectAndCompute(matrix, cv::noArray(), frameKeyPoints, frameDescriptors);
  if (frameKeyPoints.size() < minimumKeyPoints) return std::nullopt;
  const auto index = indexToSearch();
  if (!index) return std::nullopt;
  const auto voted =
      PictureIndex::votedPictures(index->neighbours(frameDescriptors, searchParts()), maximumMatchedPictures);
  double bestQuality = 0.0;
  std::optional<QString> bestId;
  for (const PictureIndex::Entry& entry : index->entries()) {
    if (entry.model.keyPoints.size() < minimumKeyPoints || entry.model.matcherIndex < 0) continue;
    const auto vote = std::find_if(voted.begin(), voted.end(), [&](const PictureIndex::Vote& candidate) {
      return candidate.matcherIndex == entry.model.matcherIndex;
    });
    if (vote == voted.end()) continue;
    const Support support = supportOf(*index, *vote, frameDescriptors, frameKeyPoints);
    const auto quality = findModel(entry.modelId, entry.model, support, consumer);
    if (quality && *quality > bestQuality) {
      bestQuality = *quality;
      bestId = entry.modelId;
    }
  }
  return bestId;
}

// Empty models are fine; anything else must have one 61-byte descriptor row per keypoint, or matching
// would index past the keypoints or fail inside the matcher.
std::optional<QString> inconsistency(const ModelImageDetector::PictureModel& model) {
  if (std::size_t(model.descriptors.rows) != model.keyPoints.size()) {
    return QStringLiteral("%1 descriptor rows for %2 keypoints")
        .arg(model.descriptors.rows)
        .arg(model.keyPoints.size());
  }
  if (!model.descriptors.empty() &&
      (model.descriptors.cols != descriptorBytes || model.descriptors.type() != CV_8UC1)) {
    return QStringLiteral("descriptors of %1 columns of %2 instead of %3 columns of %4")
        .arg(model.descriptors.cols)
        .arg(QString::fromStdString(cv::typeToString(model.descriptors.type())))
        .arg(descriptorBytes)
        .arg(QString::fromStdString(cv::typeToString(CV_8UC1)));
  }
  return std::nullopt;
}

bool isWordCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters saveModelToFile writes: plain keys, numbers, flow sequences, the matrix tag and quoted element
// types. Refusing the rest also keeps out the XML and JSON forms that OpenCV would otherwise detect.
bool isModelFileCharacter(char c) {
  static constexpr std::string_view punctuation = " \r\n[],:-+.%!_\"";
  return isWordCharacter(c) || punctuation.find(c) != std::string_view::npos;
}

// Quoted text holds one plain word at most, so that it cannot hide brackets from the depth count.
bool hasOnlyQuotedWords(std::string_view text) {
  for (std::size_t open = text.find('"'); open != std::string_view::npos; open = text.find('"', open + 1)) {
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    if (!std::all_of(text.begin() + open + 1, text.begin() + close, isWordCharacter)) return false;
    open = close;
  }
  return true;
}

bool startsNumber(std::string_view line, std::size_t position) {
  return position < line.size() && ((line[position] >= '0' && line[position] <= '9') || line[position] == '.');
}

// What the lines outside brackets have opened, by indentation: a line's column, the depth it starts at and the
// depth its indicators reach.
struct BlockLevel {
  std::size_t column;
  int base;
  int reached;
};

// A line starts where an earlier line of its column started, or one below the deepest point of the line it is
// indented under.
int blockLineBase(std::vector<BlockLevel>& levels, std::size_t column) {
  while (!levels.empty() && levels.back().column > column) levels.pop_back();
  if (levels.empty()) return 0;
  if (levels.back().column < column) return levels.back().reached + 1;
  const int base = levels.back().base;
  levels.pop_back();
  return base;
}

// An upper bound of the levels OpenCV's YAML reader recurses into: every open bracket, every "-" or ":" that
// does not start a number, and every deeper indentation of a line that starts outside brackets counts one.
int nestingDepth(std::string_view text) {
  std::vector<BlockLevel> levels;
  int brackets = 0;
  int reached = 0;
  int deepest = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t column = line.find_first_not_of(' ');
    if (column == std::string_view::npos || line.find_first_not_of(" \r") == std::string_view::npos) continue;
    const bool isBlockLine = brackets == 0;
    const int base = isBlockLine ? blockLineBase(levels, column) : 0;
    if (isBlockLine) reached = base;
    for (std::size_t i = column; i < line.size(); ++i) {
      if (line[i] == '[') ++brackets;
      if (line[i] == ']') brackets = std::max(0, brackets - 1);
      if ((line[i] == '-' || line[i] == ':') && !startsNumber(line, i + 1)) ++reached;
      deepest = std::max(deepest, reached + brackets);
    }
    // A line inside brackets carries on the line that opened them.
    if (isBlockLine)
      levels.push_back({column, base, reached});
    else if (!levels.empty())
      levels.back().reached = reached;
  }
  return deepest;
}

std::optional<QString> missingNode(const cv::FileStorage& storage) {
  for (const char* node : {keyPointsNode, descriptorsNode}) {
    if (storage[node].isNone()) return QStringLiteral("no %1").arg(QString::fromLatin1(node));
  }
  return std::nullopt;
}

struct ModelFile {
  ModelImageDetector::PictureModel model;
  // Why the file, readable as it is, holds no usable model.
  std::optional<QString> problem;
};

// None when the file cannot be opened; throws when it cannot be read.
std::optional<ModelFile> readModel(const QString& path) {
  const auto content = FileStore::read(path);
  if (!content) {
    Log::print(QStringLiteral("Picture model file %1 could not be opened").arg(QFileInfo(path).fileName()));
    return std::nullopt;
  }
  // OpenCV's reader recurses once a level without a limit, so a deep enough file would overflow the stack
  // where no exception can be caught.
  if (const auto problem = ModelImageDetector::modelFileProblem(*content))
    throw std::runtime_error(problem->toStdString());
  ModelFile file;
  cv::FileStorage storage(content->toStdString(),
                          cv::FileStorage::READ | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_YAML);
  cv::read(storage[keyPointsNode], file.model.keyPoints);
  storage[descriptorsNode] >> file.model.descriptors;
  // A file without a node would load as an empty model and never be trained again from its picture.
  file.problem = missingNode(storage);
  if (!file.problem) file.problem = inconsistency(file.model);
  return file;
}

}  // namespace

QString ModelImageDetector::openCVVersionString() { return QStringLiteral("OpenCV Version %1").arg(CV_VERSION); }

QString ModelImageDetector::engineVersionString() { return QStringLiteral("Akaze"); }

cv::Mat ModelImageDetector::cvMatFromUIImage(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
  return cv::Mat(rgbx.height(), rgbx.width(), CV_8UC4, const_cast<uchar*>(rgbx.constBits()),
                 std::size_t(rgbx.bytesPerLine()))
      .clone();
}

bool ModelImageDetector::trainModel(const QImage& image, const QString& modelId, QPointF center, float radius) {
  auto model = modelOfPicture(image, modelId, center, radius);
  if (!model) return false;
  const bool searchable = isSearchable(*model);
  addModel(modelId, std::move(*model));
  return searchable;
}

std::optional<ModelImageDetector::PictureModel> ModelImageDetector::modelOfPicture(const QImage& image,
                                                                                   const QString& modelId,
                                                                                   QPointF focusCenter,
                                                                                   float focusRadius) {
  const auto [picture, center, radius] = shrunkForTraining(image, focusCenter, focusRadius);
  const cv::Mat matrix = cvMatFromUIImage(picture);
  if (matrix.empty()) return std::nullopt;
  try {
    const auto& detector = featureDetector();
    if (!detector) return std::nullopt;
    std::vector<cv::KeyPoint> keyPoints;
    detector->detect(matrix, keyPoints);
    keyPoints = withinFocusCircle(keyPoints, center, radius);
    // The strongest features are those a camera finds again; more of them would only make the museum's index larger
    // and its search slower.
    cv::KeyPointsFilter::retainBest(keyPoints, maximumModelKeyPoints);
    PictureModel model;
    detector->compute(matrix, keyPoints, model.descriptors);
    normalise(keyPoints, center, radius);
    model.keyPoints = std::move(keyPoints);
    // A picture the search would skip for ever is no trained picture, though the store may keep what was found.
    if (!isSearchable(model)) {
      Log::print(QStringLiteral("Picture model %1 has %2 features, too few to be recognised")
                     .arg(modelId)
                     .arg(model.keyPoints.size()));
    }
    return model;
  } catch (const std::exception& error) {
    Log::print(QStringLiteral("Picture model %1 could not be trained: %2").arg(modelId, reason(error)));
    return std::nullopt;
  }
}

std::optional<ModelImageDetector::PictureModel> ModelImageDetector::modelOfPictureFile(const QString& path,
                                                                                       const QString& modelId,
                                                                                       QPointF center, float radius) {
  QImageReader reader(path);
  const QSize size = reader.size();
  // Decoded at the size it is trained at where the format can (a JPEG at a fraction of its pixels), so that the whole
  // picture is never in memory.
  if (size.isValid()) reader.setScaledSize(trainingSize(size));
  const QImage image = reader.read();
  if (image.isNull()) {
    Log::print(QStringLiteral("Picture %1 of model %2 could not be read: %3")
                   .arg(QFileInfo(path).fileName(), modelId, reader.errorString()));
    return std::nullopt;
  }
  const TrainingPicture picture = scaledTo(image, size.isValid() ? size : image.size(), center, radius);
  return modelOfPicture(picture.image, modelId, picture.center, picture.radius);
}

bool ModelImageDetector::isSearchable(const PictureModel& model) { return model.keyPoints.size() >= minimumKeyPoints; }

void ModelImageDetector::addModel(const QString& modelId, PictureModel model) {
  upToDate = false;
  model.matcherIndex = -1;
  models[modelId.toUtf8()] = std::move(model);
}

bool ModelImageDetector::removeModel(const QString& modelId) {
  models.erase(modelId.toUtf8());
  upToDate = false;
  // Nothing is left to find, so no frame may be searched with the index of removed models.
  if (models.empty()) PictureIndexBuilder::shared().clear();
  return true;
}

std::optional<QString> ModelImageDetector::detectFrame(const QImage& frame, FoundModelsConsumer* consumer) {
  if (frame.isNull()) return std::nullopt;
  // The same pixels as cvMatFromUIImage, read in place: the converted image outlives the search. A frame
  // that already has the format is not copied at all.
  const QImage rgbx = frame.convertToFormat(QImage::Format_RGBX8888);
  const cv::Mat matrix(rgbx.height(), rgbx.width(), CV_8UC4, const_cast<uchar*>(rgbx.constBits()),
                       std::size_t(rgbx.bytesPerLine()));
  if (matrix.empty()) return std::nullopt;
  try {
    return detect(matrix, consumer);
  } catch (const std::exception& error) {
    Log::print(QStringLiteral("Picture search failed: %1").arg(reason(error)));
    return std::nullopt;
  }
}

bool ModelImageDetector::saveModelToFile(const QString& path, const QString& modelId) {
  const auto found = models.find(modelId.toUtf8());
  if (found == models.end()) return false;
  return writeModelFile(path, found->second, modelId);
}

bool ModelImageDetector::writeModelFile(const QString& path, const PictureModel& model, const QString& modelId) {
  std::string text;
  try {
    // Written to memory first so that a failure never leaves half a model file; the path's extension
    // chooses the format, as it would for a file storage opened on the path itself.
    cv::FileStorage storage(QFileInfo(path).fileName().toStdString(), cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
    cv::write(storage, keyPointsNode, model.keyPoints);
    storage << descriptorsNode << model.descriptors;
    text = storage.releaseAndGetString();
  } catch (const std::exception& error) {
    Log::print(QStringLiteral("Picture model %1 could not be saved: %2").arg(modelId, reason(error)));
    return false;
  }
  return FileStore::writeAtomically(path, QByteArray::fromStdString(text));
}

bool ModelImageDetector::loadModelFromFile(const QString& path, const QString& modelId) {
  upToDate = false;
  auto model = readModelFile(path);
  if (!model) return false;
  addModel(modelId, std::move(*model));
  return true;
}

std::optional<ModelImageDetector::PictureModel> ModelImageDetector::readModelFile(const QString& path) {
  std::optional<ModelFile> file;
  try {
    file = readModel(path);
  } catch (const std::exception& error) {
    Log::print(
        QStringLiteral("Picture model file %1 could not be read: %2").arg(QFileInfo(path).fileName(), reason(error)));
    // Kept aside rather than overwritten when the model is trained again from its picture.
    FileStore::setAsideDamaged(path, QStringLiteral("unreadable picture model"));
    return std::nullopt;
  }
  if (!file) return std::nullopt;
  if (file->problem) {
    Log::print(QStringLiteral("Picture model file %1 refused: %2").arg(QFileInfo(path).fileName(), *file->problem));
    FileStore::setAsideDamaged(path, QStringLiteral("inconsistent picture model"));
    return std::nullopt;
  }
  const std::size_t features = file->model.keyPoints.size();
  if (bringToFeatureCap(file->model)) {
    const QString name = QFileInfo(path).fileName();
    // Unwritten, it is brought down again at the next read.
    const bool written = writeModelFile(path, file->model, name);
    Log::print(QStringLiteral("Picture model file %1 brought from %2 to %3 features%4")
                   .arg(name)
                   .arg(features)
                   .arg(file->model.keyPoints.size())
                   .arg(written ? QString() : QStringLiteral(", not written")));
  }
  return std::move(file->model);
}

std::optional<QString> ModelImageDetector::modelFileProblem(const QByteArray& content) {
  if (content.size() > maximumModelFileBytes)
    return QStringLiteral("%1 bytes, more than a model file holds").arg(content.size());
  const std::string_view text(content.constData(), std::size_t(content.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isModelFileCharacter(text[i])) {
      return QStringLiteral("byte 0x%1 at %2 has no place in a model file")
          .arg(static_cast<unsigned char>(text[i]), 2, 16, QLatin1Char('0'))
          .arg(i);
    }
  }
  if (!hasOnlyQuotedWords(text)) return QStringLiteral("quoted text that is not a plain word");
  if (nestingDepth(text) > maximumModelFileDepth)
    return QStringLiteral("nested deeper than %1 levels").arg(maximumModelFileDepth);
  return std::nullopt;
}

const ModelImageDetector::PictureModels& ModelImageDetector::pictureModels() { return models; }

bool ModelImageDetector::matcherUpToDate() { return upToDate; }

void ModelImageDetector::setSearchThreads(int count) { searchThreads = std::max(count, 0); }

void ModelImageDetector::waitForMatcher() {
  requestIndexIfStale();
  PictureIndexBuilder::shared().awaitLatest();
}
