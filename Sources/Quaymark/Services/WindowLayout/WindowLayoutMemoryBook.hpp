#pragma once

#include "Models/WindowLayout/WindowLayout.hpp"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace quaymark {

// The remembered layouts: per set of connected displays (its signature) and per application
// (bundle identifier), the last layout applied and the display it went to.
struct WindowLayoutMemoryBook {
    struct Entry {
        QString displayUUID;
        WindowLayout layout = WindowLayout::fill;

        bool operator==(const Entry& other) const = default;
    };

    // What the book holds at most; records past a bound are not kept.
    static constexpr int kMaximumScreenSets = 64;
    static constexpr int kMaximumApplicationsPerSet = 512;
    // A larger file is not read.
    static constexpr qsizetype kMaximumFileBytes = 4 * 1024 * 1024;

    QMap<QString, QMap<QString, Entry>> entries;

    bool operator==(const WindowLayoutMemoryBook& other) const = default;

    // Replaces the application's entry under the signature; false when a bound refused it.
    bool record(const Entry& entry, const QString& bundleID, const QString& signature);
    std::optional<Entry> entry(const QString& bundleID, const QString& signature) const;

    // The signature of a set of display UUIDs: sorted, each once, joined with "|".
    static QString signature(QList<QString> displayUUIDs);

    struct Decoded;
    // Reads the file's text entry by entry: a malformed entry, screen set or layout name is
    // skipped and the rest kept. `lossless` is false when anything was skipped or the text was
    // unreadable as a whole.
    static Decoded decode(const QByteArray& text);
    QByteArray encode() const;
};

struct WindowLayoutMemoryBook::Decoded {
    WindowLayoutMemoryBook book;
    bool lossless = true;
};

} // namespace quaymark
