#pragma once

#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Models/Browsers/Favicons/BrowserFaviconObservation.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace quaymark {

// Favicon keys and icons over whole tab maps. No state; any thread.
namespace BrowserTabFaviconMaps {

// A window's listed tabs in order, then its single tab when it has one.
QList<GenericTabInfo> allGenericTabs(const GenericWindowTabsInfo& window);

// Chrome tabs by "<chrome window>|<chrome tab>", loading true or false by the tab's id.
BrowserFaviconObservations chromeObservations(const QHash<QString, ChromeWindowTabsInfo>& tabsByWindowID,
                                              const QSet<QString>& loadingTabIDs);
// Other browsers' tabs by "<window number>|<tab id>"; only Dia's tabs report loading.
BrowserFaviconObservations genericObservations(const QHash<quint32, GenericWindowTabsInfo>& tabsByWindowID,
                                               const QSet<QString>& diaLoadingTabIDs);

// The icons written into published maps; each answers whether any tab got different bytes.
// A Chrome tab takes an icon when it has none or `replacesExisting`; a generic tab also when it
// shows its browser's icon, and the fallback mark is cleared.
bool applyToChromeTabs(QHash<QString, ChromeWindowTabsInfo>& tabs, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                       bool replacesExisting);
bool applyToGenericTabs(QHash<quint32, GenericWindowTabsInfo>& tabs, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                        bool replacesExisting);

} // namespace BrowserTabFaviconMaps

} // namespace quaymark
