#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"

#include <QList>
#include <QSet>

#include <optional>

namespace quaymark {

// One window re-read right after its tabs were changed.
struct ChromeTabOperationResult {
    QString chromeWindowID;
    int activeTabIndex = 0;
    QList<ChromeTabInfo> tabs;

    bool operator==(const ChromeTabOperationResult&) const = default;
};

// Closing one tab: whether the close ran, and the window re-read after it (none when the close
// did not run or the window is gone).
struct ChromeTabCloseResult {
    bool didRun = false;
    std::optional<ChromeTabOperationResult> windowSnapshot;

    bool operator==(const ChromeTabCloseResult&) const = default;
};

// Where a new tab landed.
struct ChromeTabInsertionResult {
    QString chromeWindowID;
    QString chromeTabID;
    int index = 0;

    // A script answer "<window>|<tab>|<position>"; any other answer is none.
    static std::optional<ChromeTabInsertionResult> parse(const QString& answer);

    bool operator==(const ChromeTabInsertionResult&) const = default;
};

// One batch over tabs of a window: every requested tab id ("<window>:<tab>") is in exactly one set.
struct ChromeTabBatchResult {
    QSet<QString> succeededTabIDs;
    QSet<QString> failedTabIDs;

    bool operator==(const ChromeTabBatchResult&) const = default;
};

size_t qHash(const ChromeTabOperationResult& result, size_t seed = 0);
size_t qHash(const ChromeTabCloseResult& result, size_t seed = 0);
size_t qHash(const ChromeTabInsertionResult& result, size_t seed = 0);

} // namespace quaymark
