#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace quaymark::FinderDrawerUriList {

// URLs read from one list; the rest is ignored.
inline constexpr qsizetype kMaximumURLs = 10000;

// The local file URLs of a text/uri-list: lines split at LF (CR trimmed), '#' comments, other
// schemes, other hosts and invalid URLs skipped, each the plain file URL of its absolute path (no
// query, no fragment), at most kMaximumURLs.
QList<QUrl> parseUriList(const QByteArray& data);
// The URLs encoded, one per CRLF-ended line.
QByteArray uriList(const QList<QUrl>& urls);

} // namespace quaymark::FinderDrawerUriList
