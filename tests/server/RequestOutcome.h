#pragma once

#include "server/DataRequestStatus.h"
#include "support/TestSupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

// What one request's completion received, and how often it was called. The state outlives the test, so a
// completion that arrives while the test tears down touches nothing that is gone.
template <class... Args>
class RequestOutcome {
 public:
  std::function<void(Args...)> handler() const {
    return [state = _state](Args... args) {
      ++state->calls;
      state->values.emplace(std::move(args)...);
    };
  }

  bool wait(std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) const {
    return waitUntil([state = _state] { return state->calls > 0; }, limit);
  }
  int calls() const { return _state->calls; }
  bool done() const { return _state->calls > 0; }

  template <std::size_t I>
  const auto& get() const {
    return std::get<I>(*_state->values);
  }
  DataRequestStatus status() const { return get<0>(); }

 private:
  struct State {
    int calls = 0;
    std::optional<std::tuple<Args...>> values;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

using MessageOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>>;
