/*
 * Tells a variable that was unset from one that was set but empty, so that the end of the scope
 * unsets the first and gives the second its empty value back.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Sets environment variables for one test and puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
    for (const auto& [name, value] : values) {
      _previous.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
      qputenv(name, value.toUtf8());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : _previous) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
  }
  // A copy would restore the same variables a second time.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Holds the names as bare pointers, which must outlive this object.
  std::vector<std::pair<const char*, std::optional<QByteArray>>> _previous;
};
