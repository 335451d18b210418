#pragma once

// Whether an object shown in a list is locked, can be unlocked, or has been unlocked.
enum class ObjectLockMode { normal, isLocked, isUnlockable, isUnlocked };
