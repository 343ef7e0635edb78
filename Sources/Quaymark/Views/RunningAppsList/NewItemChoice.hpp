#pragma once

#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// One thing the new-item button can make: a note, a conversation or a tab in one application or
// window. The id is "a:" + application id or "w:" + window key, as the list's groups have it.
struct NewItemChoice {
    QString id;
    QString title;
    RunningAppInfo app;
    bool isPrivate = false;
    std::function<void()> action;
};

// The access snapshot of a tracked browser or assistant: which process it was taken for and what
// kind of program it is.
struct NewItemProgramAccess {
    qint32 processID = 0;
    BrowserProgramKind kind = BrowserProgramKind::otherBrowser;
};

// What the choices perform. An empty function means the action is not available: no choice is
// offered for it (a browser window then falls back to its application's choice).
struct NewItemActions {
    std::function<void(const RunningAppInfo&)> newNotionPage;
    std::function<void(const RunningAppInfo&)> newObsidianNote;
    std::function<void(const RunningAppInfo&)> newProjectlessDivedThread;
    std::function<void(const RunningAppInfo&, const DivedSidebarProjectInfo&)> newClaudeSession;
    std::function<void(const RunningAppInfo&)> newWorkBuddySession;
    std::function<void(const RunningAppInfo&)> newDSHSession;
    std::function<void(const RunningAppInfo&)> newBrowserTab;
    std::function<void(const ChromeWindowTabsInfo&)> newChromeTab;
    std::function<void(const GenericWindowTabsInfo&)> newGenericTab;
    // Before a conversation of the projectless assistant opens (the centred panel steps aside).
    std::function<void()> prepareForContentActivation;
};

// What the choices are worked out from; each function may be empty (nothing known).
struct NewItemSources {
    std::function<std::optional<NewItemProgramAccess>(const RunningAppInfo&)> programAccess;
    // The application's windows as the list shows them, in the saved window order.
    std::function<QList<WindowInfo>(const RunningAppInfo&)> visibleWindows;
    std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)> chromeTabs;
    std::function<std::optional<GenericWindowTabsInfo>(quint32 windowID)> genericTabs;
    std::function<QList<DivedSidebarProjectInfo>(const RunningAppInfo&)> conversationProjects;
    NewItemActions actions;
};

// The rules of the new-item button and of the group headers' "new" action.
namespace NewItemChoices {

inline constexpr double fanItemSpacing = 36;
inline constexpr double fanMinimumRadius = 51.2;
inline constexpr int windowTitleSuffixLength = 18;

// The choices for the applications, in display order.
QList<NewItemChoice> choices(const QList<RunningAppInfo>& apps, const NewItemSources& sources);
// "New Tab in <name>" for the whole browser; none when a new tab cannot be made.
std::optional<NewItemChoice> appLevelNewTabChoice(const RunningAppInfo& app, const NewItemSources& sources);
// The "new" action of a list group: a tab in its window when the window's tabs are known, else
// the application-level choice of its application; none when there is neither.
std::function<void()> action(const PanelListGroup& group, const RunningAppInfo& app, const NewItemSources& sources);

// The fan's radius for n items: the items 36 points apart on a quarter circle, at least 51.2.
double fanRadius(int count);
// Item i of n from straight up (i = 0) to straight left (i = n - 1); y grows downwards.
QList<QPointF> fanOffsets(int count);

} // namespace NewItemChoices

} // namespace quaymark
