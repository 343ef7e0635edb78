#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quaymark {

// The item the Finder drawer's inspector previews: its file URL, display name and tag names.
struct FinderDrawerPreviewItem {
    QUrl url;
    QString name;
    QStringList tagNames;

    bool operator==(const FinderDrawerPreviewItem&) const = default;
};

} // namespace quaymark
