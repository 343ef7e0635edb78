#pragma once

#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>

namespace quaymark {

// Decodes a Gecko browser's session file ("sessionstore-backups/recovery.jsonlz4" in a
// profile): the "mozLz40\0" magic, the 32-bit little-endian size of the text, one LZ4 block, and
// the JSON it holds: windows[].tabs[].entries[] with url and title, each tab's index (its current
// entry, from 1), each window's selected tab (from 1) and its tab groups. The stated size is never
// trusted: the output is bounded by a cap, by the most a block of this length can give, and must
// come out exactly that long. Private and hidden tabs' windows are left out. Pure; any thread.
class FirefoxSessionFileReader {
public:
    FirefoxSessionFileReader() = delete;

    static constexpr qint64 maximumFileBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maximumTextBytes = 128LL * 1024 * 1024;
    static constexpr int maximumJsonDepth = 256;
    static constexpr int maximumWindows = 256;
    static constexpr int maximumTabs = 4096; // tabs of every window together
    static constexpr int maximumGroups = 1024;
    static constexpr qsizetype maximumURLCharacters = 64 * 1024; // a longer address is left out
    static constexpr qsizetype maximumTitleCharacters = 4096;    // a longer title is left out

    // The JSON text of the file.
    static std::expected<QByteArray, BrowserSessionReadError> decompress(QByteArrayView file);
    // The windows of the JSON text.
    static std::expected<BrowserSessionTabs, BrowserSessionReadError> decodeText(const QByteArray& text);
    // A digest of the text without the times the browser stamps on every write (the session's
    // "lastUpdate", each tab's "lastAccessed"): a rewrite at rest that changes nothing else has
    // the same digest, and the same windows.
    static size_t contentDigest(QByteArrayView text);
};

} // namespace quaymark
