#pragma once

// How far, in pixels, a press may move and still count as a tap rather than the start of a drag.
inline constexpr int tapSlop = 8;
