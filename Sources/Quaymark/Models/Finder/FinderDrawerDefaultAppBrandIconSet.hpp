#pragma once

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <optional>

namespace quaymark {

// One glyph of an Iconify icon set: the SVG elements inside its root and its own view box.
struct FinderDrawerDefaultAppBrandIconEntry {
    QString body;
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const FinderDrawerDefaultAppBrandIconEntry&) const = default;
};

// The brand glyphs of the default-app types, in Iconify's JSON form ("width", "height", "icons").
struct FinderDrawerDefaultAppBrandIconSet {
    // Larger files, more icons or larger bodies are not read.
    static constexpr qsizetype maximumFileBytes = 4 << 20;
    static constexpr qsizetype maximumIcons = 4096;
    static constexpr qsizetype maximumBodyBytes = 64 << 10;
    static constexpr int defaultViewBoxSide = 24;
    // View boxes outside 1...this are refused as absent.
    static constexpr int maximumViewBoxSide = 4096;

    std::optional<int> width;
    std::optional<int> height;
    QHash<QString, FinderDrawerDefaultAppBrandIconEntry> icons;

    // None for anything that is not such an object, or that breaks a bound; an entry without a
    // text body makes the whole set undecodable.
    static std::optional<FinderDrawerDefaultAppBrandIconSet> decode(const QByteArray& json);
    // The set in "Iconify/brand-icons/icons.json" under the folder, else "icons.json" at its top.
    static std::optional<FinderDrawerDefaultAppBrandIconSet> load(const QString& resourceDirectory);

    // The entry's own size, else the set's, else 24.
    QSize viewBox(const FinderDrawerDefaultAppBrandIconEntry& entry) const;
    // A standalone SVG document of the named entry; none when there is no such entry.
    std::optional<QByteArray> document(const QString& name) const;
};

} // namespace quaymark
