#pragma once

// How a custom alert appears: a card in the middle of the window, or a sheet from its bottom edge.
enum class AlertStyle { alert, sheet };
