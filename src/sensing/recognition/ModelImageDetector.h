#pragma once

#include "sensing/recognition/FoundModelsConsumer.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Finds trained pictures in camera frames. The state is process-wide and has no lock of its own: callers
// must never run two operations at the same time. The index that frames are searched with is built on a
// thread of its own after the models change; until it is ready, frames are searched with the previous one.
class ModelImageDetector {
 public:
  struct PictureModel {
    // Positions normalised to the focus circle: (p - centre) / radius.
    std::vector<cv::KeyPoint> keyPoints;
    // One row of 61 bytes per keypoint.
    cv::Mat descriptors;
    // Position of the descriptors in the matcher; -1 while the model is not in it.
    std::int32_t matcherIndex = -1;
  };
  // Keyed by the model id's UTF-8 bytes, so the order is bytewise.
  using PictureModels = std::map<QByteArray, PictureModel>;

  ModelImageDetector() = delete;

  static QString openCVVersionString();
  static QString engineVersionString();

  // Four 8-bit channels (R, G, B, unused) of the image's size in pixels; empty for a null image.
  static cv::Mat cvMatFromUIImage(const QImage& image);

  // False also for a picture with too few features in the circle to be ever found; its model stays in the store,
  // for the caller to remove.
  static bool trainModel(const QImage& image, const QString& modelId, QPointF center, float radius);
  // The model trainModel would store, made without touching the store, so that any number of pictures may be
  // trained at once; none when the picture cannot be trained at all. The model id only names it in the log.
  static std::optional<PictureModel> modelOfPicture(const QImage& image, const QString& modelId, QPointF center,
                                                    float radius);
  // The same from a picture file, decoded no larger than maximumPictureSide; the focus circle in the file's pixels.
  static std::optional<PictureModel> modelOfPictureFile(const QString& path, const QString& modelId, QPointF center,
                                                        float radius);
  // A sight picture is the middle square of a camera frame, 720 pixels a side for the camera's 1280 x 720. A larger
  // one holds detail that no frame shows, and its strongest features would be those: its features are found on it
  // shrunk to this long side, which also bounds what a picture of any size costs (about 130 bytes a pixel).
  static constexpr int maximumPictureSide = 720;
  // A model keeps this many of its strongest features at most; a camera finds the others rarely again.
  static constexpr int maximumModelKeyPoints = 300;
  // Whether the search can ever find the model; one that cannot has been logged as such by modelOfPicture.
  static bool isSearchable(const PictureModel& model);
  // Puts a model made elsewhere into the store, in place of one of the same id.
  static void addModel(const QString& modelId, PictureModel model);
  static bool removeModel(const QString& modelId);
  // Reports every picture found to the consumer, in model order, and answers the best one.
  static std::optional<QString> detectFrame(const QImage& frame, FoundModelsConsumer* consumer = nullptr);
  static bool saveModelToFile(const QString& path, const QString& modelId);
  // A file that cannot be read or holds an inconsistent model is refused and leaves the store unchanged.
  static bool loadModelFromFile(const QString& path, const QString& modelId);
  // What saveModelToFile and loadModelFromFile do to the file, without the store: safe on any thread. A file that
  // is read but refused is set aside as damaged; one written with more features than a model keeps now is brought
  // down to its strongest and written again, so that it costs as much as a new one from then on.
  static bool writeModelFile(const QString& path, const PictureModel& model, const QString& modelId);
  static std::optional<PictureModel> readModelFile(const QString& path);

  // Far beyond what saveModelToFile writes (a few hundred bytes and five levels a keypoint), and far below
  // what OpenCV's reader needs to run out of memory or stack.
  static constexpr qsizetype maximumModelFileBytes = 32 * 1024 * 1024;
  static constexpr int maximumModelFileDepth = 16;
  // Why the bytes cannot be a model file as saveModelToFile writes it, judged by one pass over them without
  // parsing; none when they may be one.
  static std::optional<QString> modelFileProblem(const QByteArray& content);

  static const PictureModels& pictureModels();
  // Whether the store as it is has been handed to the index build; it may still be under way.
  static bool matcherUpToDate();
  // Waits until frames are searched with an index of the store as it is, for callers that must see every
  // change at once. Frames never need it.
  static void waitForMatcher();
  // How a frame's nearest-neighbour queries are searched: 1 in one pass on the calling thread, any other
  // count in slices that OpenCV's threads search in parallel, sized for that many threads (0, the default:
  // all of OpenCV's). The answers are the same.
  static void setSearchThreads(int count);
};
