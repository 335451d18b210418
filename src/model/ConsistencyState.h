#pragma once

#include <algorithm>

// The result of a consistency check; combined results take the worst.
enum class ConsistencyState { ok = 0, warning = 1, error = 2 };

inline ConsistencyState worstOf(ConsistencyState a, ConsistencyState b) { return std::max(a, b); }
