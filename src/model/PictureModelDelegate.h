#pragma once

#include <QString>

// What the recogniser learnt about a trained picture, as the object's check asks for it. Sensing registers it;
// without it no picture counts as unusable.
class PictureModelDelegate {
 public:
  virtual ~PictureModelDelegate() = default;
  // The picture's model was built and has too few features to be ever recognised.
  virtual bool isUnusablePicture(const QString& activatorId) const = 0;
};
