#pragma once

// The outcome of a sent change message; "commited" and "pending" mean the change was applied to the server copy.
enum class ServerCommitState { commited, pending, failed, conflicted, revertRequest };

inline bool wasApplied(ServerCommitState state) {
  return state == ServerCommitState::commited || state == ServerCommitState::pending;
}
