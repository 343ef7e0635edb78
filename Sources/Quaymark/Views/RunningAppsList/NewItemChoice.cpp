#include "Views/RunningAppsList/NewItemChoice.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

#include <cmath>
#include <numbers>

namespace quaymark {

namespace {

const QString kNewItemFinderBundle = QStringLiteral("com.apple.finder");
const QString kNewItemNotionBundle = QStringLiteral("notion.id");
const QString kNewItemObsidianBundle = QStringLiteral("md.obsidian");
const QString kNewItemSeparator = QStringLiteral(" \u00B7 ");

QString newItemAppID(const RunningAppInfo& app)
{
    return QStringLiteral("a:") + app.id;
}

QString newItemTabTitle(const RunningAppInfo& app)
{
    return QuaymarkL10n::format(QStringLiteral("panelList.newTabIn"), QStringLiteral("New Tab in %@"), app.name);
}

QString newItemConversationTitle(const RunningAppInfo& app)
{
    return QuaymarkL10n::format(QStringLiteral("panelList.newConversationIn"), QStringLiteral("New Conversation in %@"),
                                app.name);
}

std::optional<NewItemChoice> newItemAppChoice(const RunningAppInfo& app, const QString& title,
                                       const std::function<void(const RunningAppInfo&)>& perform)
{
    if (!perform)
        return std::nullopt;
    return NewItemChoice{newItemAppID(app), title, app, false, [perform, app] { perform(app); }};
}

// The tabs a scanned window shows: its tab list, or its single tab when the list is empty.
QList<GenericTabInfo> newItemShownTabs(const GenericWindowTabsInfo& info)
{
    if (!info.tabs.isEmpty())
        return info.tabs;
    if (info.singleTab)
        return {*info.singleTab};
    return {};
}

QString newItemWindowTitle(const RunningAppInfo& app, bool isPrivate, int windowCount, const QString& activeTitle)
{
    QString title = newItemTabTitle(app);
    if (isPrivate)
        title += kNewItemSeparator + QuaymarkL10n::string(QStringLiteral("panelList.privateWindow"), QStringLiteral("Private Window"));
    else if (windowCount > 1 && !activeTitle.isEmpty())
        title += kNewItemSeparator + activeTitle.left(NewItemChoices::windowTitleSuffixLength);
    return title;
}

std::optional<ChromeWindowTabsInfo> newItemScriptedTabs(const WindowInfo& window, const NewItemSources& sources)
{
    if (!sources.chromeTabs)
        return std::nullopt;
    auto info = sources.chromeTabs(window);
    if (info && info->tabs.isEmpty())
        return std::nullopt;
    return info;
}

// The window's own choice, or none when the window falls back to its application's.
std::optional<NewItemChoice> newItemWindowChoice(const RunningAppInfo& app, const WindowInfo& window, int windowCount,
                                          const NewItemSources& sources)
{
    const NewItemActions& actions = sources.actions;
    const std::optional<ChromeWindowTabsInfo> scripted = sources.chromeTabs ? sources.chromeTabs(window) : std::nullopt;
    if (scripted && !scripted->tabs.isEmpty() && actions.newChromeTab) {
        const bool isPrivate = std::any_of(scripted->tabs.cbegin(), scripted->tabs.cend(),
                                           [](const ChromeTabInfo& tab) { return tab.isIncognito; });
        const auto active = std::find_if(scripted->tabs.cbegin(), scripted->tabs.cend(),
                                         [](const ChromeTabInfo& tab) { return tab.isActive; });
        const QString activeTitle = active == scripted->tabs.cend() ? QString() : active->title;
        return NewItemChoice{QStringLiteral("w:") + scripted->chromeWindowID,
                             newItemWindowTitle(app, isPrivate, windowCount, activeTitle), app, isPrivate,
                             [perform = actions.newChromeTab, info = *scripted] { perform(info); }};
    }
    if (window.bundleIdentifier == kNewItemFinderBundle || !sources.genericTabs || !actions.newGenericTab)
        return std::nullopt;
    const std::optional<GenericWindowTabsInfo> generic = sources.genericTabs(window.id);
    if (!generic)
        return std::nullopt;
    const QList<GenericTabInfo> shown = newItemShownTabs(*generic);
    if (shown.isEmpty())
        return std::nullopt;
    QString activeTitle;
    const auto selected = std::find_if(generic->tabs.cbegin(), generic->tabs.cend(),
                                       [](const GenericTabInfo& tab) { return tab.isSelected; });
    if (selected != generic->tabs.cend())
        activeTitle = selected->title;
    else if (generic->singleTab)
        activeTitle = generic->singleTab->title;
    const QString id = scripted ? QStringLiteral("w:") + scripted->chromeWindowID
                                : QStringLiteral("w:window:") + QString::number(window.id);
    return NewItemChoice{id, newItemWindowTitle(app, generic->isPrivate, windowCount, activeTitle), app,
                         generic->isPrivate, [perform = actions.newGenericTab, info = *generic] { perform(info); }};
}

void newItemAppendBrowser(QList<NewItemChoice>& result, const RunningAppInfo& app, const NewItemSources& sources)
{
    const QList<WindowInfo> windows = sources.visibleWindows ? sources.visibleWindows(app) : app.windows;
    if (windows.isEmpty()) {
        if (auto choice = NewItemChoices::appLevelNewTabChoice(app, sources))
            result.append(std::move(*choice));
        return;
    }
    bool addedAppLevel = false;
    for (const WindowInfo& window : windows) {
        if (auto choice = newItemWindowChoice(app, window, int(windows.size()), sources)) {
            result.append(std::move(*choice));
            continue;
        }
        if (addedAppLevel)
            continue;
        addedAppLevel = true;
        if (auto choice = NewItemChoices::appLevelNewTabChoice(app, sources))
            result.append(std::move(*choice));
    }
}

void newItemAppend(QList<NewItemChoice>& result, const RunningAppInfo& app, const NewItemSources& sources)
{
    const NewItemActions& actions = sources.actions;
    if (app.isRunning && (app.bundleIdentifier == kNewItemNotionBundle || app.bundleIdentifier == kNewItemObsidianBundle)) {
        const bool obsidian = app.bundleIdentifier == kNewItemObsidianBundle;
        const QString title =
            QuaymarkL10n::format(QStringLiteral("panelList.newNoteIn"), QStringLiteral("New Note in %@"), app.name);
        if (auto choice = newItemAppChoice(app, title, obsidian ? actions.newObsidianNote : actions.newNotionPage))
            result.append(std::move(*choice));
        return;
    }
    const std::optional<NewItemProgramAccess> access = sources.programAccess ? sources.programAccess(app) : std::nullopt;
    if (!access || access->processID != app.pid)
        return;
    std::optional<NewItemChoice> choice;
    switch (access->kind) {
    case BrowserProgramKind::chatGPT:
        return;
    case BrowserProgramKind::dived:
        if (actions.newProjectlessDivedThread) {
            choice = NewItemChoice{newItemAppID(app), newItemConversationTitle(app), app, false,
                                   [perform = actions.newProjectlessDivedThread, prepare = actions.prepareForContentActivation,
                                    app] {
                                       if (prepare)
                                           prepare();
                                       perform(app);
                                   }};
        }
        break;
    case BrowserProgramKind::claude: {
        const QList<DivedSidebarProjectInfo> projects =
            sources.conversationProjects ? sources.conversationProjects(app) : QList<DivedSidebarProjectInfo>();
        if (!projects.isEmpty() && actions.newClaudeSession) {
            choice = NewItemChoice{newItemAppID(app), newItemConversationTitle(app), app, false,
                                   [perform = actions.newClaudeSession, app, first = projects.first()] { perform(app, first); }};
        }
        break;
    }
    case BrowserProgramKind::workBuddy:
        choice = newItemAppChoice(app, newItemConversationTitle(app), actions.newWorkBuddySession);
        break;
    case BrowserProgramKind::dsh:
        choice = newItemAppChoice(app, newItemConversationTitle(app), actions.newDSHSession);
        break;
    case BrowserProgramKind::chrome:
    case BrowserProgramKind::safari:
    case BrowserProgramKind::edge:
    case BrowserProgramKind::otherBrowser:
        newItemAppendBrowser(result, app, sources);
        return;
    }
    if (choice)
        result.append(std::move(*choice));
}

} // namespace

namespace NewItemChoices {

QList<NewItemChoice> choices(const QList<RunningAppInfo>& apps, const NewItemSources& sources)
{
    QList<NewItemChoice> result;
    for (const RunningAppInfo& app : apps)
        newItemAppend(result, app, sources);
    return result;
}

std::optional<NewItemChoice> appLevelNewTabChoice(const RunningAppInfo& app, const NewItemSources& sources)
{
    return newItemAppChoice(app, newItemTabTitle(app), sources.actions.newBrowserTab);
}

std::function<void()> action(const PanelListGroup& group, const RunningAppInfo& app, const NewItemSources& sources)
{
    if (group.window) {
        const WindowInfo& window = *group.window;
        if (auto scripted = newItemScriptedTabs(window, sources); scripted && sources.actions.newChromeTab)
            return [perform = sources.actions.newChromeTab, info = *scripted] { perform(info); };
        if (window.bundleIdentifier != kNewItemFinderBundle && sources.genericTabs && sources.actions.newGenericTab) {
            if (auto generic = sources.genericTabs(window.id); generic && !newItemShownTabs(*generic).isEmpty())
                return [perform = sources.actions.newGenericTab, info = *generic] { perform(info); };
        }
    }
    const QString wanted = newItemAppID(app);
    for (NewItemChoice& choice : choices({app}, sources)) {
        if (choice.id == wanted)
            return std::move(choice.action);
    }
    return {};
}

double fanRadius(int count)
{
    return std::max((count - 1) * fanItemSpacing / (std::numbers::pi / 2), fanMinimumRadius);
}

QList<QPointF> fanOffsets(int count)
{
    QList<QPointF> offsets;
    if (count < 1)
        return offsets;
    const double radius = fanRadius(count);
    for (int i = 0; i < count; ++i) {
        const double angle = count == 1 ? 3 * std::numbers::pi / 4 : (double(i) / (count - 1) + 1) * std::numbers::pi / 2;
        offsets.append(QPointF(radius * std::cos(angle), -radius * std::sin(angle)));
    }
    return offsets;
}

} // namespace NewItemChoices

} // namespace quaymark
