#pragma once

#include <QStringList>

#include <optional>

// How often the user was shown an item and whether they liked it, keyed by the item's path; the preview
// counts what it presents, its header and the camera screen read and set the likes.
class UserExperienceProtocol {
 public:
  virtual ~UserExperienceProtocol() = default;
  virtual std::optional<bool> userFeedback(const QStringList& path) = 0;
  // A like (true) or dislike (false) cannot be taken back to none.
  virtual void setUserFeedback(bool feedback, const QStringList& path) = 0;
  virtual void incrementCallCounter(const QStringList& path) = 0;
};
