#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// Recent-activity keys of browser tabs: the browser's bundle identifier, "|" or "|private|", and
// the tab's address.
namespace BrowserTabRecentKeys {

inline const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");

QString key(const QString& bundleIdentifier, const QString& url, bool isPrivate);
// None without a bundle identifier or without a non-empty address; the parts are used as given.
std::optional<QString> key(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& url, bool isPrivate);

// A tab read through accessibility: its own id for Dia tabs, its element where the tree names
// one, else its place in its window.
QString stableID(const GenericTabInfo& tab, qsizetype tabsInWindow);

using ChromeTabs = QHash<QString, ChromeWindowTabsInfo>;
using GenericTabs = QHash<quint32, GenericWindowTabsInfo>;

// Every open tab by stable identifier; tabs without an address have no key.
QHash<QString, QString> byStableID(const ChromeTabs& chrome, const GenericTabs& generic);

// Audible tabs: Chrome's by their audio state, the others by the given audible identifiers
// (tabs in a window's list only).
QSet<QString> audible(const ChromeTabs& chrome, const GenericTabs& generic, const QSet<QString>& audibleGenericTabIDs);

// Chrome tab identifiers present before and gone now.
QSet<QString> closedChromeTabIDs(const ChromeTabs& previous, const ChromeTabs& current);

} // namespace BrowserTabRecentKeys

} // namespace quaymark
