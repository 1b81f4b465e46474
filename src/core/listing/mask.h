#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vexilo {

// A file mask such as "*.jpg;*.jpeg" split into its patterns, in order.
QStringList splitMask(const QString& mask);

// Windows wildcard matching: "*" any run, "?" one character, case-insensitive;
// "*.*" matches every name, also one without a dot, and "name.*" matches "name".
bool matchesPattern(QStringView pattern, QStringView name);

// The same test with both sides already case-folded; used in hot loops.
bool matchesFoldedPattern(QStringView foldedPattern, QStringView foldedName);

} // namespace vexilo
