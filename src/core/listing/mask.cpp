/*
 * Splits masks into patterns and matches names against them, with the Windows special cases
 * handled around a plain glob.
 */
#include "core/listing/mask.h"

namespace vexilo {

QStringList splitMask(const QString& mask)
{
    QStringList patterns;
    // "*.jpg; ;*.gif" gives two patterns; blank parts are dropped.
    for (const auto& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            patterns << trimmed;
    }
    return patterns;
}

namespace {

// Iterative glob with single backtrack point: linear in practice, no recursion.
bool globMatch(QStringView pattern, QStringView name)
{
    // starP is the last star seen, -1 for none; starN is where the text after its run begins.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // Lets the star take one more character and retries. With "*ab" and "aab", the first
            // try fails at the second "a", the next one matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesFoldedPattern(QStringView pattern, QStringView name)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    if (globMatch(pattern, name))
        return true;
    // "stem.*" also stands for the name without any extension.
    if (pattern.endsWith(u".*") && !name.contains(QLatin1Char('.')))
        return globMatch(pattern.chopped(2), name);
    // Reached, for example, by "*.jpg" with a name that has no dot.
    return false;
}

bool matchesPattern(QStringView pattern, QStringView name)
{
    return matchesFoldedPattern(pattern.toString().toCaseFolded(), name.toString().toCaseFolded());
}

} // namespace vexilo
