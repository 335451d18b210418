#pragma once

// What a change-sending, consistency or re-alignment operation covers; any other value makes it do nothing.
enum class ChangeScope { own = 0, children = 1, all = 2 };

// Whether the operation covers the item's own data (and not only its children's).
inline bool coversOwnData(ChangeScope scope) { return scope == ChangeScope::own || scope == ChangeScope::all; }
// Whether the operation covers the item's children.
inline bool coversChildren(ChangeScope scope) { return scope == ChangeScope::children || scope == ChangeScope::all; }
