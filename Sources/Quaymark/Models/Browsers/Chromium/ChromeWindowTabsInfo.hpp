#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"

#include <QList>

namespace quaymark {

// One browser window with its tabs in window order; id is the same text as chromeWindowID.
struct ChromeWindowTabsInfo {
    QString id;
    quint32 systemWindowID = 0;
    QString chromeWindowID;
    int activeTabIndex = 0; // 1-based
    QList<ChromeTabInfo> tabs;

    bool operator==(const ChromeWindowTabsInfo&) const = default;
};

size_t qHash(const ChromeWindowTabsInfo& window, size_t seed = 0);

} // namespace quaymark
