#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// One folder of an icon theme, as its index.theme describes it.
struct IconThemeDirectory {
    enum class Type { fixed, scalable, threshold };

    QString path; // relative to the theme's folder, e.g. "48x48/apps"
    int size = 0;
    int scale = 1;
    Type type = Type::threshold;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;

    // The icon theme rules: whether this folder holds icons of the size at the scale...
    bool matchesSize(int iconSize, int iconScale) const;
    // ...and how far its icons are from that size in pixels (0 when it matches).
    int sizeDistance(int iconSize, int iconScale) const;

    bool operator==(const IconThemeDirectory& other) const = default;
};

// The [Icon Theme] group of an index.theme and the folders it lists.
struct IconThemeIndex {
    // A larger index.theme is no theme (hicolor's, the largest shipped, is about 56 KB).
    static constexpr qsizetype kMaximumIndexBytes = 1024 * 1024;
    // Folders kept of one theme (hicolor lists about 650); the rest are left out.
    static constexpr int kMaximumDirectories = 2048;
    // Parent themes kept of one theme.
    static constexpr int kMaximumInherits = 16;
    // Sizes above this are no icon sizes.
    static constexpr int kMaximumIconSize = 4096;
    static constexpr int kMaximumScale = 16;

    QString name;
    QStringList inherits; // plain theme names, in order
    QList<IconThemeDirectory> directories; // Directories, then ScaledDirectories, in order

    // None when the text is too large or has no [Icon Theme] group. Folders that leave the theme's
    // folder ("..", absolute) or have no valid Size are skipped; parents that are no plain name too.
    static std::optional<IconThemeIndex> parse(const QByteArray& contents);

    bool operator==(const IconThemeIndex& other) const = default;
};

} // namespace quaymark::platform
