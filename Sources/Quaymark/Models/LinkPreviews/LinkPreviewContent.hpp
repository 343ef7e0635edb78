#pragma once

#include <QList>
#include <QUrl>

namespace quaymark {

// What a link shortcut's preview shows.
struct LinkPreviewContent {
    enum class Kind {
        items,                // a folder's newest items, 1 to 6, newest first
        file,                 // a single file or a package
        app,                  // the application that opens a non-file link
        needsPermission,      // a protected location without Full Disk Access, or an unlistable folder
        needsScreenRecording, // Screen Recording is not in force
        empty,                // a folder without visible items
        missing,              // no such target, or no application opens the link
    };

    Kind kind = Kind::missing;
    // The items (items), the file (file) or the application (app); empty otherwise.
    QList<QUrl> urls;

    static LinkPreviewContent items(QList<QUrl> urls) { return {Kind::items, std::move(urls)}; }
    static LinkPreviewContent file(QUrl url) { return {Kind::file, {std::move(url)}}; }
    static LinkPreviewContent app(QUrl url) { return {Kind::app, {std::move(url)}}; }
    static LinkPreviewContent of(Kind kind) { return {kind, {}}; }

    // items: one per URL; file and app: 1; otherwise 0.
    int cardCount() const
    {
        switch (kind) {
        case Kind::items: return int(urls.size());
        case Kind::file:
        case Kind::app: return 1;
        default: return 0;
        }
    }

    bool operator==(const LinkPreviewContent&) const = default;
};

} // namespace quaymark
