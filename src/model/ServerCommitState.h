#pragma once

// The outcome of a sent change message. Only "commited" means the server took the change and the server copy shows
// it; a "pending" change is held by the server for approval and stays the author's until it is settled.
enum class ServerCommitState { commited, pending, failed, conflicted, revertRequest };

inline bool wasApplied(ServerCommitState state) { return state == ServerCommitState::commited; }
