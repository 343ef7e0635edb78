#include "Views/Panel/List/RunningAppsListModel.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

QStringList appIDs(const QList<RunningAppInfo>& apps)
{
    QStringList ids;
    for (const auto& app : apps)
        ids.append(app.id);
    return ids;
}

QStringList groupIDs(const QList<PanelListGroup>& groups)
{
    QStringList ids;
    for (const auto& group : groups)
        ids.append(group.id);
    return ids;
}

QStringList sectionIDs(const RunningAppsListBlock* block)
{
    QStringList ids;
    if (block)
        for (const auto& section : block->sections)
            ids.append(section.groupID);
    return ids;
}

const auto safari = makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 11,
                            {makeWindow(101, 11, QStringLiteral("Start")), makeWindow(102, 11, QStringLiteral("Docs"))});
const auto mail = makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 12, {}, 3);
const auto notion = makeApp(QStringLiteral("notion.id"), QStringLiteral("Notion"), 13,
                            {makeWindow(131, 13, QStringLiteral("Notes"))});
const auto dived = makeApp(QStringLiteral("com.openai.dived"), QStringLiteral("Dived"), 14,
                           {makeWindow(141, 14, QStringLiteral("Dived")), makeWindow(142, 14, QStringLiteral("Other"))});

// New running applications, the other inputs kept.
void setRunningApps(RunningAppsListModel& model, QList<RunningAppInfo> apps)
{
    RunningAppsListInputs inputs = model.inputs();
    inputs.runningApps = std::move(apps);
    model.setInputs(std::move(inputs));
}

DivedSidebarProjectInfo project(const char* id)
{
    DivedSidebarProjectInfo result;
    result.id = QString::fromLatin1(id);
    result.name = result.id;
    return result;
}

} // namespace

TEST(RunningAppsListModel, SavedOrdersPutSavedIDsFirstAndDropHiddenAppsFromTheListOnly)
{
    RunningAppsListModel model;
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, mail, notion};
    inputs.verticalOrder = {notion.id, QStringLiteral("bundle:gone"), safari.id};
    inputs.horizontalOrder = {mail.id};
    inputs.hiddenAppIDs = {safari.id};
    model.setInputs(inputs);

    EXPECT_EQ(appIDs(model.verticalApps()), (QStringList{notion.id, mail.id}));
    EXPECT_EQ(appIDs(model.horizontalApps()), (QStringList{mail.id, safari.id, notion.id}));
}

TEST(RunningAppsListModel, GroupsNameWindowsAndApplicationsAndKnowWhichHaveContent)
{
    RunningAppsListModel model;
    RunningAppsListContent content;
    content.chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (window.id != 102)
            return std::nullopt;
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QStringLiteral("77");
        tabs.tabs.append(ChromeTabInfo{});
        tabs.tabs.first().isIncognito = true;
        return tabs;
    };
    content.conversationProjects = [](const RunningAppInfo& app) {
        return app.bundleIdentifier == QStringLiteral("com.openai.dived") ? QList{project("p1")}
                                                                          : QList<DivedSidebarProjectInfo>{};
    };
    model.setContent(content);
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, mail, notion, dived};
    model.setInputs(inputs);

    const auto& groups = model.groups();
    EXPECT_EQ(groupIDs(groups), (QStringList{QStringLiteral("w:window:101"), QStringLiteral("w:77"), "a:" + mail.id,
                                             "a:" + notion.id, QStringLiteral("w:window:141"),
                                             QStringLiteral("w:window:142")}));
    QList<bool> hasContent;
    for (const auto& group : groups)
        hasContent.append(group.hasContent);
    // Plain window: none; Chrome window: tabs; Mail without windows and projects: none; notes: always;
    // Dived: only its first window carries the projects.
    EXPECT_EQ(hasContent, (QList<bool>{false, true, false, true, true, false}));
    EXPECT_TRUE(groups[1].isPrivate);
    EXPECT_EQ(groups[1].help, QStringLiteral("Safari · Private Window"));
    EXPECT_EQ(model.firstGroupID(), QStringLiteral("w:77"));
}

TEST(RunningAppsListModel, SectionsSkipWindowsWithoutContentButDrawWindowsWithoutAGroup)
{
    RunningAppsListModel model;
    RunningAppsListContent content;
    content.chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (window.id != 102)
            return std::nullopt;
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QStringLiteral("77");
        return tabs;
    };
    content.conversationProjects = [](const RunningAppInfo& app) {
        return app.bundleIdentifier == QStringLiteral("com.openai.dived") ? QList{project("p1")}
                                                                          : QList<DivedSidebarProjectInfo>{};
    };
    model.setContent(content);
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, notion, dived};
    model.setInputs(inputs);

    EXPECT_EQ(sectionIDs(model.block(safari.id)), (QStringList{QStringLiteral("w:77")}));
    EXPECT_EQ(model.block(notion.id)->kind, RunningAppsListBlock::Kind::notes);
    EXPECT_EQ(sectionIDs(model.block(notion.id)), (QStringList{"a:" + notion.id}));
    const auto* divedBlock = model.block(dived.id);
    ASSERT_EQ(sectionIDs(divedBlock), (QStringList{QStringLiteral("w:window:141")}));
    EXPECT_TRUE(divedBlock->sections[0].showsDivedContent);

    // Three groups with content: every section shows its header; only the list's first group has
    // no top padding.
    EXPECT_EQ(model.firstGroupID(), QStringLiteral("w:77"));
    EXPECT_TRUE(model.block(safari.id)->sections[0].showsHeader);
    EXPECT_EQ(model.block(safari.id)->sections[0].topPadding, 0);
    EXPECT_EQ(model.block(notion.id)->sections[0].topPadding, 5);
}

TEST(RunningAppsListModel, ASingleGroupWithContentShowsNoHeaderAnywhere)
{
    RunningAppsListModel model;
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, notion};
    inputs.density = RunningChildListDensity::spacious;
    model.setInputs(inputs);
    const auto& section = model.block(notion.id)->sections.first();
    EXPECT_FALSE(section.showsHeader);
    EXPECT_EQ(section.topPadding, 0);
}

TEST(RunningAppsListModel, ConversationsOfAnAppWithoutWindowsMakeAnApplicationGroup)
{
    RunningAppsListModel model;
    RunningAppsListContent content;
    content.conversationProjects = [](const RunningAppInfo&) { return QList{project("p1")}; };
    model.setContent(content);
    auto windowless = dived;
    windowless.windows.clear();
    RunningAppsListInputs inputs;
    inputs.runningApps = {windowless};
    model.setInputs(inputs);
    EXPECT_EQ(model.block(windowless.id)->kind, RunningAppsListBlock::Kind::conversations);
    EXPECT_EQ(sectionIDs(model.block(windowless.id)), (QStringList{"a:" + windowless.id}));
}

TEST(RunningAppsListModel, AKeptApplicationThatIsNotRunningHasATileButNoRows)
{
    auto kept = makeApp(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 0);
    kept.isRunning = false;
    kept.isKeptInDock = true;
    auto keptNotion = notion;
    keptNotion.isRunning = false;
    RunningAppsListModel model;
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, kept, keptNotion};
    inputs.verticalOrder = {kept.id, keptNotion.id};
    model.setInputs(inputs);

    EXPECT_EQ(appIDs(model.verticalApps()), (QStringList{safari.id}));
    EXPECT_EQ(appIDs(model.unlockedApps()), (QStringList{safari.id}));
    EXPECT_EQ(model.block(kept.id), nullptr);
    EXPECT_EQ(appIDs(model.horizontalApps()), (QStringList{safari.id, kept.id, keptNotion.id}));
}

TEST(RunningAppsListModel, NotesSidebarNeedsARunningNotesApplication)
{
    auto kept = notion;
    kept.isRunning = false;
    EXPECT_TRUE(RunningAppsListModel::allowsNotesSidebar(notion));
    EXPECT_FALSE(RunningAppsListModel::allowsNotesSidebar(kept));
    EXPECT_FALSE(RunningAppsListModel::allowsNotesSidebar(safari));
}

TEST(RunningAppsListModel, LockedProgramsLeaveTheListButNotesAppsNeverLock)
{
    RunningAppsListModel model;
    RunningAppsListContent content;
    content.isLocked = [](const RunningAppInfo&) { return true; };
    model.setContent(content);
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, notion, mail};
    model.setInputs(inputs);
    EXPECT_EQ(appIDs(model.unlockedApps()), (QStringList{notion.id}));
    EXPECT_EQ(appIDs(model.lockedApps()), (QStringList{safari.id, mail.id}));
}

TEST(RunningAppsListModel, FinderWindowsTitledLikeAMountedVolumeAreNotVisible)
{
    const QString finder = QStringLiteral("com.apple.finder");
    const auto app = makeApp(finder, QStringLiteral("Finder"), 1,
                             {makeWindow(1, 1, QStringLiteral("  Backup \n")), makeWindow(2, 1, QStringLiteral("Disk 2")),
                              makeWindow(3, 1, QStringLiteral("Documents")), makeWindow(4, 1, QString()),
                              makeWindow(5, 1, QStringLiteral("Backup Disk"))});
    MountedVolumeInfo byName;
    byName.name = QStringLiteral("Backup");
    MountedVolumeInfo byMount;
    byMount.name = QStringLiteral("Other name");
    byMount.mountURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk 2"));
    // Volumes are mounted at directory URLs: the trailing slash is not part of the folder's name.
    MountedVolumeInfo byDirectoryURL;
    byDirectoryURL.name = QStringLiteral("Third name");
    byDirectoryURL.mountURL = QUrl(QStringLiteral("file:///Volumes/Backup%20Disk/"));
    MountedVolumeInfo root;
    root.name = QStringLiteral("Macintosh HD");
    root.mountURL = QUrl(QStringLiteral("file:///"));

    auto visibleIDs = [&](const QList<MountedVolumeInfo>& volumes) {
        QList<quint32> visible;
        for (const auto& w : RunningAppsListModel::visibleWindows(app, volumes))
            visible.append(w.id);
        return visible;
    };
    EXPECT_EQ(visibleIDs({byName, byMount}), (QList<quint32>{3, 4, 5}));
    // The untitled window stays listed while a directory-URL volume (and the root) are mounted.
    EXPECT_EQ(visibleIDs({byDirectoryURL, root}), (QList<quint32>{1, 2, 3, 4}));
    EXPECT_EQ(visibleIDs({}), (QList<quint32>{1, 2, 3, 4, 5}));

    auto notFinder = makeApp(QStringLiteral("com.example.x"), QStringLiteral("X"), 2,
                             {makeWindow(9, 2, QStringLiteral("Backup"))});
    EXPECT_EQ(RunningAppsListModel::visibleWindows(notFinder, {byName}).size(), 1);
}

TEST(RunningAppsListModel, SavedWindowOrderOrdersTheSections)
{
    RunningAppsListModel model;
    RunningAppsListContent content;
    content.chromeTabs = [](const WindowInfo& window) {
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QString::number(window.id);
        return std::optional(tabs);
    };
    model.setContent(content);
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari};
    inputs.windowOrder = VerticalWindowOrder({{safari.id, 11, 102}});
    model.setInputs(inputs);
    EXPECT_EQ(sectionIDs(model.block(safari.id)), (QStringList{QStringLiteral("w:102"), QStringLiteral("w:101")}));
}

TEST(RunningAppsListModel, AnnouncesOnlyTheBlocksThatChanged)
{
    RunningAppsListModel model;
    QSignalSpy list(&model, &RunningAppsListModel::listChanged);
    QSignalSpy tiles(&model, &RunningAppsListModel::tilesChanged);
    setRunningApps(model, {safari, mail});
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.last().at(0).toStringList(), (QStringList{safari.id, mail.id}));
    EXPECT_TRUE(list.last().at(1).toBool());
    EXPECT_EQ(tiles.size(), 1);

    auto badged = mail;
    badged.notificationBadgeCount = 9;
    setRunningApps(model, {safari, badged});
    EXPECT_EQ(list.last().at(0).toStringList(), (QStringList{mail.id}));
    EXPECT_FALSE(list.last().at(1).toBool());
    EXPECT_EQ(tiles.size(), 2);

    setRunningApps(model, {safari, badged});
    EXPECT_TRUE(list.last().at(0).toStringList().isEmpty());
    EXPECT_EQ(tiles.size(), 2);

    setRunningApps(model, {badged});
    EXPECT_TRUE(list.last().at(1).toBool());
    EXPECT_EQ(appIDs(model.verticalApps()), (QStringList{mail.id}));
}

TEST(RunningAppsListModel, ARelaunchOrADensityChangeAnnouncesTheBlocks)
{
    RunningAppsListModel model;
    QSignalSpy list(&model, &RunningAppsListModel::listChanged);
    setRunningApps(model, {safari, mail});

    // Same id, a new process with its windows: rows act on the new process.
    auto relaunched = safari;
    relaunched.pid = 91;
    for (auto& window : relaunched.windows)
        window.ownerPID = 91;
    setRunningApps(model, {relaunched, mail});
    EXPECT_EQ(list.last().at(0).toStringList(), (QStringList{safari.id}));

    auto active = mail;
    active.isActive = true;
    setRunningApps(model, {relaunched, active});
    EXPECT_EQ(list.last().at(0).toStringList(), (QStringList{mail.id}));

    // The density sets every row's spacing and heights.
    RunningAppsListInputs inputs = model.inputs();
    inputs.density = RunningChildListDensity::spacious;
    model.setInputs(inputs);
    EXPECT_EQ(list.last().at(0).toStringList(), (QStringList{safari.id, mail.id}));
}

TEST(RunningAppsListModel, MergedVerticalOrderPutsTheVisibleOrderIntoTheSavedSlots)
{
    // Saved: a (quit), b, h (hidden, running), c. Visible now reordered to c, b.
    const QList<RunningAppInfo> running{makeApp(QStringLiteral("b"), QStringLiteral("B"), 2),
                                        makeApp(QStringLiteral("h"), QStringLiteral("H"), 3),
                                        makeApp(QStringLiteral("c"), QStringLiteral("C"), 4),
                                        makeApp(QStringLiteral("n"), QStringLiteral("N"), 5)};
    const QString a = QStringLiteral("bundle:a"), b = running[0].id, h = running[1].id, c = running[2].id,
                  n = running[3].id;
    EXPECT_EQ(RunningAppsListModel::mergedVerticalAppOrder({a, b, h, c}, {c, b}, running), (QStringList{c, h, b, n}));
    EXPECT_EQ(RunningAppsListModel::mergedVerticalAppOrder({}, {c}, running), (QStringList{c, b, h, n}));
}

TEST(RunningAppsListModel, TheAssistantsProjectsRideOnTheirSectionAndAChangeOfThemRedrawsOnlyThatBlock)
{
    RunningAppsListModel model;
    QList<DivedSidebarProjectInfo> projects{project("p1")};
    RunningAppsListContent content;
    content.conversationProjects = [&projects](const RunningAppInfo& app) {
        return app.bundleIdentifier == QStringLiteral("com.openai.dived") || app.bundleIdentifier == QStringLiteral("com.deepseek.dsh")
                 ? projects
                 : QList<DivedSidebarProjectInfo>{};
    };
    model.setContent(content);
    const auto dsh = makeApp(QStringLiteral("com.deepseek.dsh"), QStringLiteral("DSH"), 15, {});
    RunningAppsListInputs inputs;
    inputs.runningApps = {safari, dived, dsh};
    model.setInputs(inputs);

    const auto* divedBlock = model.block(dived.id);
    ASSERT_NE(divedBlock, nullptr);
    ASSERT_EQ(divedBlock->sections.size(), 1) << "the second window has no content";
    EXPECT_TRUE(divedBlock->sections[0].showsDivedContent);
    EXPECT_EQ(divedBlock->sections[0].conversationProjects, projects);
    // Without a window the assistant's conversations are its block's one section.
    const auto* dshBlock = model.block(dsh.id);
    ASSERT_NE(dshBlock, nullptr);
    EXPECT_EQ(dshBlock->kind, RunningAppsListBlock::Kind::conversations);
    ASSERT_EQ(dshBlock->sections.size(), 1);
    EXPECT_TRUE(dshBlock->sections[0].showsDivedContent);
    EXPECT_EQ(dshBlock->sections[0].conversationProjects, projects);

    QSignalSpy changed(&model, &RunningAppsListModel::listChanged);
    projects[0].threads.append(DivedSidebarThreadInfo{QStringLiteral("t"), QStringLiteral("New"), {}, true});
    model.setInputs(inputs);
    ASSERT_EQ(changed.count(), 1);
    const QStringList changedIDs = changed.first().first().toStringList();
    EXPECT_TRUE(changedIDs.contains(dived.id));
    EXPECT_TRUE(changedIDs.contains(dsh.id));
    EXPECT_FALSE(changedIDs.contains(safari.id));
}
