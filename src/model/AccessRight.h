#pragma once

#include <QString>

// The kinds of right; the texts are the ids the server sends in a user's right lists.
enum class AccessRight { read, create, remove, edit, extend, superAdmin, admin, cooperative, developer, asOwn, member };

QString rawValue(AccessRight right);
