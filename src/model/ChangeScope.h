#pragma once

// What a change-sending, consistency or re-alignment operation covers; any other value makes it do nothing.
enum class ChangeScope { own = 0, children = 1, all = 2 };
