/*
 * Draws random grey shapes from a seed, so the same seed gives the same picture on every call, and
 * lays such a picture into a larger blurred scene through a known perspective warp. The warp comes
 * from one `Placement`, which serves both to draw the frame and to compute the expected position,
 * radius and angle. A test must hand the same placement to both, or the two no longer belong
 * together.
 */
#pragma once

#include <QImage>
#include <QPointF>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

// Generated pictures with plenty of corners, and camera frames that show them under a known warp.
namespace TestPictures {

inline constexpr int pictureSize = 400;
inline constexpr int frameWidth = 720;
inline constexpr int frameHeight = 1280;
inline const QPointF pictureCenter(200.0, 200.0);
inline constexpr float focusRadius = 150.0f;

inline QImage imageFromGrey(const cv::Mat& grey) {
  cv::Mat rgb;
  cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
  // The QImage made here only borrows the pixels of `rgb`, which are freed on return, so the deep
  // copy is needed.
  return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

inline cv::Mat shapes(std::uint64_t seed, cv::Size size, int count) {
  cv::RNG rng(seed);
  cv::Mat grey(size, CV_8UC1, cv::Scalar(rng.uniform(0, 256)));
  for (int i = 0; i < count; ++i) {
    const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Point b(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Scalar level(rng.uniform(0, 256));
    switch (rng.uniform(0, 3)) {
      case 0:
        cv::circle(grey, a, rng.uniform(4, size.width / 8), level, cv::FILLED);
        break;
      case 1:
        // A quarter of the way from `a` to `b` keeps rectangles small enough not to cover most
        // earlier shapes.
        cv::rectangle(grey, a, a + (b - a) / 4, level, cv::FILLED);
        break;
      default:
        cv::line(grey, a, b, level, rng.uniform(1, 6));
        break;
    }
  }
  return grey;
}

inline cv::Mat pictureMatrix(std::uint64_t seed) { return shapes(seed, {pictureSize, pictureSize}, 300); }

inline QImage picture(std::uint64_t seed) { return imageFromGrey(pictureMatrix(seed)); }

// Where the picture lands in the frame: turned by `angle` (radians, clockwise on screen), scaled, centred at
// `center`, with its top edge narrowed by `narrowing` of its width for a little perspective.
struct Placement {
  double angle = 0.0;
  double scale = 1.0;
  cv::Point2d center{360.0, 640.0};
  double narrowing = 0.1;

  cv::Mat homography() const {
    const double half = pictureSize / 2.0;
    const std::vector<cv::Point2f> corners{{0, 0}, {pictureSize, 0}, {pictureSize, pictureSize}, {0, pictureSize}};
    std::vector<cv::Point2f> placed;
    for (const cv::Point2f& corner : corners) {
      double x = corner.x - half;
      const double y = corner.y - half;
      // Only the two top corners have a negative y. With the defaults the top left corner goes
      // from x = -200 to -180 and lands at (180, 440), while the bottom left one lands at (160,
      // 840).
      if (y < 0) x *= 1.0 - narrowing;
      const double c = std::cos(angle) * scale;
      const double s = std::sin(angle) * scale;
      placed.emplace_back(float(center.x + c * x - s * y), float(center.y + s * x + c * y));
    }
    return cv::getPerspectiveTransform(corners, placed);
  }
};

inline QImage frame(std::uint64_t backgroundSeed, const cv::Mat* pictureMat = nullptr,
                    const Placement& placement = {}) {
  cv::Mat grey = shapes(backgroundSeed, {frameWidth, frameHeight}, 250);
  cv::GaussianBlur(grey, grey, {5, 5}, 0);
  if (pictureMat) {
    // The transparent border leaves pixels outside the warped picture as they are, so the
    // background drawn above stays visible around it.
    cv::warpPerspective(*pictureMat, grey, placement.homography(), grey.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
  }
  return imageFromGrey(grey);
}

// What the recogniser should report for a picture trained with pictureCenter and focusRadius.
struct Truth {
  QPointF position;
  double radius;
  double angle;
};

inline Truth truthOf(const Placement& placement) {
  std::vector<cv::Point2f> quarter;
  for (const cv::Point2d& direction : {cv::Point2d(1, 0), cv::Point2d(0, 1), cv::Point2d(-1, 0), cv::Point2d(0, -1)}) {
    // The four points lie 150 / 4 = 37.5 from the centre, so the plain sum of their distances
    // below is already the full radius: 150 at scale 1 without narrowing. Points 0 and 2 are right
    // and left, which makes their difference the picture's x axis.
    const cv::Point2d point = cv::Point2d(pictureCenter.x(), pictureCenter.y()) + direction * (focusRadius / 4.0);
    quarter.emplace_back(float(point.x), float(point.y));
  }
  std::vector<cv::Point2f> p;
  cv::perspectiveTransform(quarter, p, placement.homography());
  const cv::Point2f position = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
  double radius = 0;
  for (const cv::Point2f& point : p) radius += cv::norm(point - position);
  return {QPointF(position.x, position.y), radius, std::atan2(p[0].y - p[2].y, p[0].x - p[2].x)};
}

}  // namespace TestPictures
