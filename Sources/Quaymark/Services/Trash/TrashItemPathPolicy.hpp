#pragma once

#include <QStringList>
#include <QUrl>

namespace quaymark {

// Which locations the Trash item actions may touch: only direct children of a Trash folder.
namespace TrashItemPathPolicy {

// True when the URL is a file URL whose path is already in clean form (no ".", ".." or empty
// components) and whose parent is one of the cleaned folders, compared as texts under Unicode
// canonical equivalence (no case folding, no link resolution). The folder itself, anything deeper
// and anything outside are refused; so is everything for an empty folder list.
bool contains(const QUrl& url, const QStringList& directories);

} // namespace TrashItemPathPolicy
} // namespace quaymark
