#pragma once

#include <QString>

#include <ostream>

// Readable texts in failure messages; lists of texts print through it as well. Every test file sees it through the
// tests' precompiled header: a file without it would instantiate GoogleTest's printer of QString as bytes, and the
// linker may keep that instantiation for the whole program.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
