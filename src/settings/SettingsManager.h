#pragma once

#include "core/ObservableObject.h"
#include "model/UserServerData.h"

#include <QSet>
#include <QString>

#include <memory>

// The application's preferences and the current user.
class SettingsManager : public ObservableObject {
 public:
  static std::shared_ptr<SettingsManager> shared();
  static std::shared_ptr<SettingsManager> create() { return std::shared_ptr<SettingsManager>(new SettingsManager()); }

  // The current user: always present; its user id is absent while nobody is signed in.
  std::shared_ptr<UserServerData> userData() const { return _userData; }

  bool isVisuallyImpairedMode() const { return _isVisuallyImpairedMode; }
  void setVisuallyImpairedMode(bool on) { _isVisuallyImpairedMode = on; }
  // The languages the visitor reads; "independent" is always among them.
  const QSet<QString>& allPreferredLanguageIds() const { return _allPreferredLanguageIds; }

 protected:
  SettingsManager();

 private:
  std::shared_ptr<UserServerData> _userData;
  bool _isVisuallyImpairedMode = false;
  QSet<QString> _allPreferredLanguageIds;
};
