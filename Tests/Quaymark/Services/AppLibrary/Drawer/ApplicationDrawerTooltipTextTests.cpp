#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipText.hpp"
#include "Services/Trash/TrashShortcut.hpp"


#include <gtest/gtest.h>

using namespace quaymark;

namespace {

const QDateTime kTooltipNow(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);

LaunchpadAppInfo tooltipApp(const QString& name)
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:org.example.") + name.toLower();
    app.name = name;
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.") + name.toLower() + QStringLiteral(".desktop"));
    return app;
}

} // namespace

TEST(ApplicationDrawerTooltipText, TilesShowTheirTitleThenTheirTimeOrRunningLine)
{
    LaunchpadAppInfo used = tooltipApp("Player");
    used.lastUsedAt = kTooltipNow.addSecs(-90);
    used.installedAt = kTooltipNow.addDays(-100);
    LaunchpadAppInfo installed = tooltipApp("Fresh");
    installed.installedAt = kTooltipNow.addDays(-3);
    LaunchpadAppInfo helper = tooltipApp("Helper");
    LaunchpadAppInfo program = tooltipApp("Editor");
    LaunchpadAppInfo aliased = tooltipApp("Terminal");

    QHash<QString, ApplicationDrawerRuntimeItem> items;
    ApplicationDrawerRuntimeItem helperItem;
    helperItem.app = helper;
    helperItem.kind = ApplicationDrawerRuntimeKind::helper;
    helperItem.launchDate = kTooltipNow.addSecs(-7200);
    items.insert(helper.id, helperItem);
    ApplicationDrawerRuntimeItem programItem;
    programItem.app = program;
    programItem.launchDate = kTooltipNow.addSecs(-59);
    items.insert(program.id, programItem);

    ApplicationDrawerTooltipContext context;
    context.runtimeItemsByAppID = &items;
    context.now = kTooltipNow;
    context.aliases = {{aliased.id, QStringLiteral("  shell ")}, {program.id, QStringLiteral("   ")}};

    struct Case {
        LaunchpadAppInfo app;
        QString groupID;
        QString expected;
    };
    const Case cases[] = {
        {used, QStringLiteral("recent-used"), QStringLiteral("Player\nUsed 1 minutes ago")},
        {installed, QStringLiteral("recent-used"), QStringLiteral("Fresh\nInstalled 3 days ago")},
        {used, QStringLiteral("all-apps"), QStringLiteral("Player")},
        {helper, QStringLiteral("all-apps"), QStringLiteral("Helper\nBackground process, no window\nRunning for 2 hours")},
        {program, QStringLiteral("all-apps"), QStringLiteral("Editor\nRunning for less than a minute")},
        {program, QStringLiteral("recent-used"), QStringLiteral("Editor")}, // no dates, and no running line in a time group
        {aliased, QStringLiteral("all-apps"), QStringLiteral("Terminal (shell)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationDrawerTooltipText::text(c.app, c.groupID, context), c.expected) << c.app.name.toStdString() << " in "
                                                                                            << c.groupID.toStdString();
}

TEST(ApplicationDrawerTooltipText, RunningTimesAreWholeSecondsCutTowardZero)
{
    struct Case {
        std::optional<qint64> secondsAgo;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Running time unknown")},
        {-30, QStringLiteral("Running for less than a minute")},
        {59, QStringLiteral("Running for less than a minute")},
        {60, QStringLiteral("Running for 1 minutes")},
        {3599, QStringLiteral("Running for 59 minutes")},
        {3600, QStringLiteral("Running for 1 hours")},
        {86399, QStringLiteral("Running for 23 hours")},
        {86400 * 3 + 5, QStringLiteral("Running for 3 days")},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> since = c.secondsAgo ? std::optional(kTooltipNow.addSecs(-*c.secondsAgo)) : std::nullopt;
        EXPECT_EQ(ApplicationDrawerTooltipText::runningDurationText(since, kTooltipNow), c.expected);
    }
    // 59.9 seconds are 59 whole seconds.
    EXPECT_EQ(ApplicationDrawerTooltipText::runningDurationText(kTooltipNow.addMSecs(-59900), kTooltipNow),
              QStringLiteral("Running for less than a minute"));
}

TEST(ApplicationDrawerTooltipText, ALinkShowsTheTitleOfTheApplicationBehindItAndNoTimeLine)
{
    ShortcutItem link = ShortcutItem::empty();
    link.title = QStringLiteral("My Editor");
    link.value = QStringLiteral("/usr/share/applications/org.example.editor.desktop");
    const LaunchpadAppInfo linkApp = ApplicationDrawerSections::plainLinkApp(link, QStringLiteral("/home/user"));
    LaunchpadAppInfo editor = tooltipApp("Editor");
    ShortcutItem trash = TrashShortcut::item();
    const LaunchpadAppInfo trashApp = ApplicationDrawerSections::plainLinkApp(trash, QStringLiteral("/home/user"));

    QHash<QString, ApplicationDrawerRuntimeItem> items;
    ApplicationDrawerRuntimeItem running;
    running.app = linkApp;
    running.launchDate = kTooltipNow.addDays(-1);
    items.insert(linkApp.id, running);
    ApplicationDrawerTooltipContext context;
    context.now = kTooltipNow;
    context.runtimeItemsByAppID = &items;
    context.aliases = {{editor.id, QStringLiteral("code")}};
    context.uncommonLink = [&](const LaunchpadAppInfo& app) -> std::optional<ShortcutItem> {
        if (app.id == linkApp.id)
            return link;
        if (app.id == trashApp.id)
            return trash;
        return std::nullopt;
    };
    context.matchedLibraryApp = [&](const ShortcutItem& shortcut) -> std::optional<LaunchpadAppInfo> {
        if (shortcut.id == link.id)
            return editor;
        return std::nullopt;
    };
    EXPECT_EQ(ApplicationDrawerTooltipText::text(linkApp, QStringLiteral("quaymark-links"), context), QStringLiteral("My Editor (code)"));
    EXPECT_EQ(ApplicationDrawerTooltipText::text(trashApp, QStringLiteral("quaymark-links"), context), trashApp.name)
        << "without a summary the Trash link shows its name";
    context.trashSummary = [] { return QStringLiteral("3 items"); };
    EXPECT_EQ(ApplicationDrawerTooltipText::text(trashApp, QStringLiteral("quaymark-links"), context), trashApp.name + QStringLiteral("\n3 items"));
}
