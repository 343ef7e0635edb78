#pragma once

#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"

#include <QByteArrayView>

#include <expected>

namespace quaymark {

// Decodes a Chromium-family browser's session file ("Sessions/Session_<n>" in a profile): the
// "SNSS" header and version, then a log of commands, each a 16-bit size, a command byte and its
// payload. Replaying the log gives the open windows and their tabs, the page each tab shows, the
// selected tab and the tab groups. Every size is checked against what is left, in 64-bit
// arithmetic, before it is read; a record cut off at the end (the browser still appending) ends
// the log. Pure; safe from any thread.
class ChromiumSessionFileReader {
public:
    ChromiumSessionFileReader() = delete;

    static constexpr qint64 maximumFileBytes = 32LL * 1024 * 1024;
    static constexpr int maximumWindows = 256;
    static constexpr int maximumTabs = 4096;            // tabs of every window together
    static constexpr int maximumNavigationIndex = 4096; // a tab's history entries beyond are skipped
    static constexpr int maximumNavigationsPerTab = 64; // entries kept per tab
    static constexpr int maximumGroups = 1024;
    static constexpr qsizetype maximumURLBytes = 64 * 1024;   // a longer address is left out
    static constexpr qsizetype maximumTitleCharacters = 4096; // a longer title is left out

    static std::expected<BrowserSessionTabs, BrowserSessionReadError> decode(QByteArrayView bytes);
};

} // namespace quaymark
