#pragma once

#include "core/ObservableObject.h"

#include <memory>

class UserData;

// The application's preferences and the current user.
class SettingsManager : public ObservableObject {
 public:
  static std::shared_ptr<SettingsManager> shared();
  static std::shared_ptr<SettingsManager> create() { return std::shared_ptr<SettingsManager>(new SettingsManager()); }

  // The current user: always present; its user id is absent while nobody is signed in.
  std::shared_ptr<UserData> userData() const { return _userData; }

 protected:
  SettingsManager();

 private:
  std::shared_ptr<UserData> _userData;
};
