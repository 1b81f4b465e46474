#pragma once

#include <QByteArray>
#include <QUrl>

namespace vexilo {

// A URL's path as the bytes it names, whichever way they are escaped: two
// spellings of one file's URL give the same bytes. Inline, as the browser
// engine's module, which links no program library, compares by it too.
inline QByteArray urlPathBytes(const QUrl& url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// Whether two URLs of one scheme name the same path, escaped either way.
inline bool sameUrlPath(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && urlPathBytes(a) == urlPathBytes(b);
}

} // namespace vexilo
