#pragma once

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QStringList>

// A set of ids as the JSON array that requests carry.
inline QJsonArray arrayOf(const QSet<QString>& ids) { return QJsonArray::fromStringList(QStringList(ids.begin(), ids.end())); }
