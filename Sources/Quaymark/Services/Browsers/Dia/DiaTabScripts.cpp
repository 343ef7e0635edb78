// The scripts the Dia tab service sends: their text, and the same operation for a backend that
// carries it out itself.

#include "Services/Browsers/Dia/DiaTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"

#include <QStringList>

namespace quaymark {

namespace {

QString diaScriptJS(const QString& value)
{
    return ScriptLiteral::javaScript(DiaTabsService::scriptValue(value));
}

QString diaScriptAS(const QString& value)
{
    return ScriptLiteral::appleScript(DiaTabsService::scriptValue(value));
}

// Every JXA text starts here: a Dia that is not running has no windows.
QStringList diaJXAPrelude()
{
    return {
        QStringLiteral("const browser = Application(%1);").arg(ScriptLiteral::javaScript(DiaTabsService::bundleIdentifier)),
        QStringLiteral("const windows = browser.running() ? browser.windows() : [];"),
    };
}

// Every AppleScript text is one block for Dia that gives up when Dia is not running.
QString diaAppleScriptBlock(const QStringList& body)
{
    QStringList lines{
        QStringLiteral("tell application id %1").arg(ScriptLiteral::appleScript(DiaTabsService::bundleIdentifier)),
        QStringLiteral("\tif it is not running then return \"failed\""),
    };
    for (const QString& line : body)
        lines << QLatin1Char('\t') + line;
    lines << QStringLiteral("\treturn \"failed\"") << QStringLiteral("end tell");
    return lines.join(QLatin1Char('\n'));
}

DiaScript diaJXA(QStringList lines, const QString& operation, QVariantMap parameters)
{
    QStringList all = diaJXAPrelude();
    all += lines;
    return DiaScript{all.join(QLatin1Char('\n')), operation, std::move(parameters)};
}

QVariantMap diaWindowParameters(const QString& windowID)
{
    return {{QStringLiteral("windowID"), DiaTabsService::scriptValue(windowID)}};
}

QVariantMap diaTabParameters(const QString& windowID, const QString& tabID)
{
    return {{QStringLiteral("windowID"), DiaTabsService::scriptValue(windowID)},
            {QStringLiteral("tabID"), DiaTabsService::scriptValue(tabID)}};
}

QVariantMap diaTitleParameters(const QString& title)
{
    return {{QStringLiteral("title"), DiaTabsService::scriptValue(title)}};
}

// The lines that bind windowID and tabID.
QStringList diaIDLines(const QString& windowID, const std::optional<QString>& tabID = std::nullopt)
{
    QStringList lines{QStringLiteral("const windowID = %1;").arg(diaScriptJS(windowID))};
    if (tabID)
        lines << QStringLiteral("const tabID = %1;").arg(diaScriptJS(*tabID));
    return lines;
}

// The target of the window scripts by title: the one window of that name, else the only window.
QStringList diaTitleTargetLines(const QString& title)
{
    return {
        QStringLiteral("const title = %1;").arg(diaScriptJS(title)),
        QStringLiteral("const named = windows.filter(window => String(window.name()) === title);"),
        QStringLiteral("const target = named.length === 1 ? named[0] : (windows.length === 1 ? windows[0] : null);"),
    };
}

} // namespace

QString DiaTabsService::scriptValue(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

const DiaScript& DiaTabsService::listingScript()
{
    // Each tab property is read as a whole column: one request per property, not per tab.
    static const DiaScript script = diaJXA(
        {
            QStringLiteral("const text = value => value === null || value === undefined ? \"\" : String(value);"),
            QStringLiteral("const output = windows.map(window => {"),
            QStringLiteral("  const activeTab = window.activeTab();"),
            QStringLiteral("  const activeID = activeTab ? text(activeTab.id()) : \"\";"),
            QStringLiteral("  const tabs = window.tabs;"),
            QStringLiteral("  const ids = tabs.id();"),
            QStringLiteral("  const titles = tabs.title();"),
            QStringLiteral("  const urls = tabs.url();"),
            QStringLiteral("  const loading = tabs.loading();"),
            QStringLiteral("  return {"),
            QStringLiteral("    id: text(window.id()),"),
            QStringLiteral("    name: text(window.name()),"),
            QStringLiteral("    tabs: ids.map((id, ti) => ({"),
            QStringLiteral("      id: text(id),"),
            QStringLiteral("      title: text(titles[ti]),"),
            QStringLiteral("      url: text(urls[ti]),"),
            QStringLiteral("      index: ti + 1,"),
            QStringLiteral("      selected: text(id) === activeID,"),
            QStringLiteral("      loading: Boolean(loading[ti])"),
            QStringLiteral("    }))"),
            QStringLiteral("  };"),
            QStringLiteral("});"),
            QStringLiteral("JSON.stringify(output);"),
        },
        platform::ScriptOperation::diaWindowsAndTabs, {});
    return script;
}

DiaScript DiaTabsService::focusTabScript(const QString& windowID, const QString& tabID)
{
    QStringList lines = diaIDLines(windowID, tabID);
    lines << QStringLiteral("let focused = false;")
          << QStringLiteral("for (const window of windows) {")
          << QStringLiteral("  if (String(window.id()) !== windowID) continue;")
          << QStringLiteral("  const position = window.tabs.id().map(String).indexOf(tabID);")
          << QStringLiteral("  if (position < 0) continue;")
          << QStringLiteral("  window.tabs[position].focus();")
          << QStringLiteral("  focused = true;")
          << QStringLiteral("}")
          << QStringLiteral("focused ? \"ok\" : \"failed\";");
    return diaJXA(lines, platform::ScriptOperation::diaFocusTab, diaTabParameters(windowID, tabID));
}

DiaScript DiaTabsService::closeTabScript(const QString& windowID, const QString& tabID)
{
    // The window's own list first: closing through the profile's list reports success without
    // closing on older Dia versions; the profile's list stays for versions that list tabs only there.
    QStringList lines = diaIDLines(windowID, tabID);
    lines << QStringLiteral("let closed = false;")
          << QStringLiteral("for (const window of windows) {")
          << QStringLiteral("  if (String(window.id()) !== windowID) continue;")
          << QStringLiteral("  const position = window.tabs.id().map(String).indexOf(tabID);")
          << QStringLiteral("  if (position >= 0) {")
          << QStringLiteral("    window.tabs[position].close();")
          << QStringLiteral("    closed = true;")
          << QStringLiteral("    continue;")
          << QStringLiteral("  }")
          << QStringLiteral("  const profileTabs = window.activeProfile().tabs;")
          << QStringLiteral("  const profilePosition = profileTabs.id().map(String).indexOf(tabID);")
          << QStringLiteral("  if (profilePosition < 0) continue;")
          << QStringLiteral("  profileTabs[profilePosition].close();")
          << QStringLiteral("  closed = true;")
          << QStringLiteral("}")
          << QStringLiteral("closed ? \"ok\" : \"failed\";");
    return diaJXA(lines, platform::ScriptOperation::diaCloseTab, diaTabParameters(windowID, tabID));
}

DiaScript DiaTabsService::tabPresenceScript(const QString& windowID, const QString& tabID)
{
    QStringList lines = diaIDLines(windowID, tabID);
    lines << QStringLiteral("const present = windows.some(window =>")
          << QStringLiteral("  String(window.id()) === windowID && window.tabs.id().map(String).indexOf(tabID) >= 0);")
          << QStringLiteral("present ? \"present\" : \"absent\";");
    return diaJXA(lines, platform::ScriptOperation::diaTabPresence, diaTabParameters(windowID, tabID));
}

DiaScript DiaTabsService::readURLScript(const QString& windowID, const QString& tabID)
{
    QStringList lines = diaIDLines(windowID, tabID);
    lines << QStringLiteral("let address = \"\";")
          << QStringLiteral("for (const window of windows) {")
          << QStringLiteral("  if (String(window.id()) !== windowID) continue;")
          << QStringLiteral("  for (const tab of window.tabs()) {")
          << QStringLiteral("    if (String(tab.id()) === tabID) address = String(tab.url());")
          << QStringLiteral("  }")
          << QStringLiteral("}")
          << QStringLiteral("address;");
    return diaJXA(lines, platform::ScriptOperation::diaReadURL, diaTabParameters(windowID, tabID));
}

DiaScript DiaTabsService::activeTabScript(const QString& windowID)
{
    QStringList lines = diaIDLines(windowID);
    lines << QStringLiteral("let active = \"\";")
          << QStringLiteral("for (const window of windows) {")
          << QStringLiteral("  if (String(window.id()) !== windowID) continue;")
          << QStringLiteral("  const tab = window.activeTab();")
          << QStringLiteral("  active = tab ? String(tab.id()) : \"\";")
          << QStringLiteral("}")
          << QStringLiteral("active;");
    return diaJXA(lines, platform::ScriptOperation::diaActiveTabID, diaWindowParameters(windowID));
}

DiaScript DiaTabsService::focusWindowScript(const QString& windowID)
{
    QStringList lines = diaIDLines(windowID);
    lines << QStringLiteral("let found = false;")
          << QStringLiteral("for (const window of windows) {")
          << QStringLiteral("  if (String(window.id()) !== windowID) continue;")
          << QStringLiteral("  const tab = window.activeTab();")
          << QStringLiteral("  if (tab) tab.focus();")
          << QStringLiteral("  found = true;")
          << QStringLiteral("}")
          << QStringLiteral("found ? \"ok\" : \"failed\";");
    return diaJXA(lines, platform::ScriptOperation::diaFocusWindow, diaWindowParameters(windowID));
}

DiaScript DiaTabsService::focusWindowByTitleScript(const QString& title)
{
    QStringList lines = diaTitleTargetLines(title);
    lines << QStringLiteral("if (target) {")
          << QStringLiteral("  const tab = target.activeTab();")
          << QStringLiteral("  if (tab) tab.focus();")
          << QStringLiteral("}")
          << QStringLiteral("target ? \"ok\" : \"failed\";");
    return diaJXA(lines, platform::ScriptOperation::diaFocusWindowByTitle, diaTitleParameters(title));
}

DiaScript DiaTabsService::closeWindowByTitleScript(const QString& title)
{
    QStringList lines = diaTitleTargetLines(title);
    lines << QStringLiteral("if (target) target.close();") << QStringLiteral("target ? \"ok\" : \"failed\";");
    return diaJXA(lines, platform::ScriptOperation::diaCloseWindowByTitle, diaTitleParameters(title));
}

DiaScript DiaTabsService::closeWindowScript(const QString& windowID)
{
    const QString source = diaAppleScriptBlock({
        QStringLiteral("repeat with candidateWindow in windows"),
        QStringLiteral("\tif (id of candidateWindow as text) is %1 then").arg(diaScriptAS(windowID)),
        QStringLiteral("\t\tclose candidateWindow"),
        QStringLiteral("\t\treturn \"ok\""),
        QStringLiteral("\tend if"),
        QStringLiteral("end repeat"),
    });
    return DiaScript{source, platform::ScriptOperation::diaCloseWindow, diaWindowParameters(windowID)};
}

DiaScript DiaTabsService::newTabScript(const QString& windowID)
{
    const QString source = diaAppleScriptBlock({
        QStringLiteral("repeat with candidateWindow in windows"),
        QStringLiteral("\tif (id of candidateWindow as text) is %1 then").arg(diaScriptAS(windowID)),
        QStringLiteral("\t\tmake new tab at end of tabs of candidateWindow"),
        QStringLiteral("\t\treturn \"ok\""),
        QStringLiteral("\tend if"),
        QStringLiteral("end repeat"),
    });
    return DiaScript{source, platform::ScriptOperation::diaNewTab, diaWindowParameters(windowID)};
}

DiaScript DiaTabsService::newTabByTitleScript(const QString& title)
{
    const QString source = diaAppleScriptBlock({
        QStringLiteral("set matchingWindows to {}"),
        QStringLiteral("repeat with candidateWindow in windows"),
        QStringLiteral("\tif (name of candidateWindow as text) is %1 then set end of matchingWindows to contents of candidateWindow")
            .arg(diaScriptAS(title)),
        QStringLiteral("end repeat"),
        QStringLiteral("if (count of matchingWindows) is 1 then"),
        QStringLiteral("\tmake new tab at end of tabs of (item 1 of matchingWindows)"),
        QStringLiteral("\treturn \"ok\""),
        QStringLiteral("end if"),
        QStringLiteral("if (count of windows) is 1 then"),
        QStringLiteral("\tmake new tab at end of tabs of window 1"),
        QStringLiteral("\treturn \"ok\""),
        QStringLiteral("end if"),
    });
    return DiaScript{source, platform::ScriptOperation::diaNewTabByTitle, diaTitleParameters(title)};
}

DiaScript DiaTabsService::newTabAfterScript(const QString& windowID, const QString& tabID)
{
    const QString source = diaAppleScriptBlock({
        QStringLiteral("repeat with candidateWindow in windows"),
        QStringLiteral("\tif (id of candidateWindow as text) is %1 then").arg(diaScriptAS(windowID)),
        QStringLiteral("\t\trepeat with currentTab in tabs of candidateWindow"),
        QStringLiteral("\t\t\tif (id of currentTab as text) is %1 then").arg(diaScriptAS(tabID)),
        QStringLiteral("\t\t\t\tmake new tab at after currentTab"),
        QStringLiteral("\t\t\t\treturn \"ok\""),
        QStringLiteral("\t\t\tend if"),
        QStringLiteral("\t\tend repeat"),
        QStringLiteral("\t\treturn \"failed\""),
        QStringLiteral("\tend if"),
        QStringLiteral("end repeat"),
    });
    return DiaScript{source, platform::ScriptOperation::diaNewTabAfter, diaTabParameters(windowID, tabID)};
}

DiaScript DiaTabsService::duplicateScript(const QString& windowID, const QString& tabID)
{
    // Dia takes no position "after" a tab for a new tab with an address: the copy opens last.
    const QString source = diaAppleScriptBlock({
        QStringLiteral("repeat with candidateWindow in windows"),
        QStringLiteral("\tif (id of candidateWindow as text) is %1 then").arg(diaScriptAS(windowID)),
        QStringLiteral("\t\trepeat with currentTab in tabs of candidateWindow"),
        QStringLiteral("\t\t\tif (id of currentTab as text) is %1 then").arg(diaScriptAS(tabID)),
        QStringLiteral("\t\t\t\tset tabURL to (URL of currentTab as text)"),
        QStringLiteral("\t\t\t\tif tabURL is \"\" then return \"failed\""),
        QStringLiteral("\t\t\t\tmake new tab at end of tabs of candidateWindow with properties {URL:tabURL}"),
        QStringLiteral("\t\t\t\treturn \"ok\""),
        QStringLiteral("\t\t\tend if"),
        QStringLiteral("\t\tend repeat"),
        QStringLiteral("\t\treturn \"failed\""),
        QStringLiteral("\tend if"),
        QStringLiteral("end repeat"),
    });
    return DiaScript{source, platform::ScriptOperation::diaDuplicateTab, diaTabParameters(windowID, tabID)};
}

} // namespace quaymark
