#pragma once

#include <QString>

#include <functional>
#include <optional>

// How a cell of the tag table hands a value on to be written into the edited items (no value removes the
// tag); answers whether it was written, so that a refused value can be taken back on screen.
using TagWriteHandler = std::function<bool(const std::optional<QString>& value)>;
