#pragma once

// The owner of a call-out, told when the user tapped it.
class CallOutAnnotationViewDelegate {
 public:
  virtual ~CallOutAnnotationViewDelegate() = default;
  virtual void callOutTapped() = 0;
};
