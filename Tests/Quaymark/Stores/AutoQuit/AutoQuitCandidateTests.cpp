#include "Stores/AutoQuit/AutoQuitCandidate.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Which running applications the add sheet offers, under which heading, by which key and in
// which order; and the path rules of the desktop's application folders.

using namespace quaymark;
using platform::ActivationPolicy;
using platform::RunningApplication;

namespace {

AutoQuitCandidateLocations candidateTestLocations()
{
    AutoQuitCandidateLocations locations =
        AutoQuitCandidateLocations::freedesktop(QStringLiteral("/home/ada"), QString(), QStringLiteral("/usr/share"));
    locations.bundleSuffixes.append(QStringLiteral(".app"));
    locations.installedFolders.append(QStringLiteral("/Applications/"));
    return locations;
}

RunningApplication candidateApp(qint32 pid, const QString& identifier, const QString& path, const QString& name,
                                ActivationPolicy policy = ActivationPolicy::Regular)
{
    RunningApplication app;
    app.pid = pid;
    app.bundleIdentifier = identifier;
    app.bundlePath = path;
    app.name = name;
    app.activationPolicy = policy;
    return app;
}

QStringList candidateNames(const QList<AutoQuitCandidate>& candidates)
{
    QStringList names;
    for (const AutoQuitCandidate& candidate : candidates)
        names.append(candidate.name);
    return names;
}

} // namespace

TEST(AutoQuitCandidates, GroupFollowsThePolicyAndWhereTheApplicationIsInstalled)
{
    struct Case {
        const char* path;
        ActivationPolicy policy;
        std::optional<AutoQuitCandidateGroup> group;
    };
    const Case cases[] = {
        {"/usr/share/applications/org.gnome.Calculator.desktop", ActivationPolicy::Regular, AutoQuitCandidateGroup::program},
        {"/opt/tools/editor.desktop", ActivationPolicy::Regular, AutoQuitCandidateGroup::program},
        {"/Applications/Host.app/Contents/Helper.app", ActivationPolicy::Regular, AutoQuitCandidateGroup::program},
        {"/usr/share/applications/tray.desktop", ActivationPolicy::Accessory, AutoQuitCandidateGroup::menuBar},
        {"/usr/share/applications/kde/tray.desktop", ActivationPolicy::Accessory, AutoQuitCandidateGroup::menuBar},
        {"/home/ada/.local/share/applications/tray.desktop", ActivationPolicy::Accessory, AutoQuitCandidateGroup::menuBar},
        {"/home/ada/.local/share/flatpak/exports/share/applications/org.x.Tray.desktop", ActivationPolicy::Accessory,
         AutoQuitCandidateGroup::menuBar},
        {"/var/lib/flatpak/exports/share/applications/org.x.Tray.desktop", ActivationPolicy::Accessory,
         AutoQuitCandidateGroup::menuBar},
        {"/var/lib/snapd/desktop/applications/tray_tray.desktop", ActivationPolicy::Accessory, AutoQuitCandidateGroup::menuBar},
        {"/Applications/Utilities/Tray.app", ActivationPolicy::Accessory, AutoQuitCandidateGroup::menuBar},
        // Installed elsewhere, nested in a bundle, or a folder that only starts like one.
        {"/home/ada/Downloads/tray.desktop", ActivationPolicy::Accessory, std::nullopt},
        {"/Applications/Host.app/Contents/Helper.app", ActivationPolicy::Accessory, std::nullopt},
        {"/usr/share/applications-old/tray.desktop", ActivationPolicy::Accessory, std::nullopt},
        {"/usr/share/applications/agent.desktop", ActivationPolicy::Prohibited, std::nullopt},
    };
    const AutoQuitCandidateLocations locations = candidateTestLocations();
    for (const Case& c : cases) {
        EXPECT_EQ(AutoQuitCandidates::group(c.policy, QString::fromUtf8(c.path), locations), c.group)
            << c.path << " " << int(c.policy);
    }
}

TEST(AutoQuitCandidates, RunningCandidatesLeaveOutWhatCannotOrNeedNotGetARule)
{
    AutoQuitCandidateSources sources;
    sources.ownPid = 10;
    sources.ownBundleIdentifier = QStringLiteral("com.quaymark.Quaymark");
    sources.locations = candidateTestLocations();
    const QList<RunningApplication> running{
        candidateApp(10, QStringLiteral("other.id"), QStringLiteral("/usr/share/applications/own.desktop"), QStringLiteral("Own pid")),
        candidateApp(11, QStringLiteral("com.quaymark.Quaymark"), QStringLiteral("/usr/share/applications/q.desktop"),
                     QStringLiteral("Second instance")),
        candidateApp(12, QStringLiteral("no.bundle"), QString(), QStringLiteral("No bundle")),
        candidateApp(13, QStringLiteral("not.app"), QStringLiteral("/usr/bin/tool"), QStringLiteral("Plain program")),
        candidateApp(14, QStringLiteral("has.rule"), QStringLiteral("/usr/share/applications/ruled.desktop"), QStringLiteral("Ruled")),
        candidateApp(15, QStringLiteral("org.x.Editor"), QStringLiteral("/usr/share/applications/org.x.Editor.desktop"),
                     QStringLiteral("Editor")),
        candidateApp(16, QStringLiteral("org.x.Editor"), QStringLiteral("/usr/share/applications/org.x.Editor.desktop"),
                     QStringLiteral("Editor again")),
        candidateApp(17, QString(), QStringLiteral("/usr/share/applications/./noid.desktop"), QStringLiteral("No identifier")),
        candidateApp(18, QStringLiteral("org.x.Agent"), QStringLiteral("/usr/share/applications/agent.desktop"), QStringLiteral("Agent"),
                     ActivationPolicy::Prohibited),
        candidateApp(19, QStringLiteral("org.x.Tray"), QStringLiteral("/home/ada/Downloads/tray.desktop"), QStringLiteral("Stray tray"),
                     ActivationPolicy::Accessory),
        candidateApp(20, QStringLiteral("org.x.Clip"), QStringLiteral("/usr/share/applications/clip.desktop"), QStringLiteral("Clip"),
                     ActivationPolicy::Accessory),
    };
    const QList<AutoQuitCandidate> candidates =
        AutoQuitCandidates::running(running, {QStringLiteral("bundle:has.rule")}, sources);
    EXPECT_EQ(candidateNames(candidates),
              (QStringList{QStringLiteral("Editor"), QStringLiteral("No identifier"), QStringLiteral("Clip")}));
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates[0].id, QStringLiteral("bundle:org.x.Editor"));
    EXPECT_EQ(candidates[1].id, QStringLiteral("path:/usr/share/applications/noid.desktop")) << "standardised path";
    EXPECT_EQ(candidates[1].bundleIdentifier, std::nullopt);
    EXPECT_EQ(candidates[1].bundleURL, QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/noid.desktop")));
    EXPECT_EQ(candidates[0].group, AutoQuitCandidateGroup::program);
    EXPECT_EQ(candidates[2].group, AutoQuitCandidateGroup::menuBar);
}

TEST(AutoQuitCandidates, SortPutsProgramsFirstThenNamesInNaturalOrderAndKeepsTies)
{
    const auto make = [](const QString& name, std::optional<AutoQuitCandidateGroup> group, const QString& tag) {
        AutoQuitCandidate candidate;
        candidate.name = name;
        candidate.group = group;
        candidate.id = tag;
        return candidate;
    };
    struct Case {
        const char* what;
        QList<AutoQuitCandidate> input;
        QStringList ids;
    };
    const auto program = AutoQuitCandidateGroup::program;
    const auto menuBar = AutoQuitCandidateGroup::menuBar;
    const Case cases[] = {
        {"digit runs by value",
         {make("App 10", program, "10"), make("App 2", program, "2"), make("App 1", program, "1")},
         {"1", "2", "10"}},
        {"case does not decide",
         {make("Bravo", program, "B"), make("alpha", program, "a"), make("Charlie", program, "C")},
         {"a", "B", "C"}},
        {"programs before the menu bar",
         {make("Alpha", menuBar, "m"), make("Zulu", program, "p")},
         {"p", "m"}},
        {"equal names keep their order",
         {make("Same", program, "first"), make("same", program, "second"), make("Same", program, "third")},
         {"first", "second", "third"}},
        {"no group sorts with programs",
         {make("Beta", std::nullopt, "none"), make("Alpha", program, "prog"), make("Aardvark", menuBar, "menu")},
         {"prog", "none", "menu"}},
    };
    for (const Case& c : cases) {
        QList<AutoQuitCandidate> sorted = c.input;
        AutoQuitCandidates::sort(sorted);
        QStringList ids;
        for (const AutoQuitCandidate& candidate : sorted)
            ids.append(candidate.id);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST(AutoQuitCandidates, MakeNamesFromTheGivenNameThenTheBundleThenTheFile)
{
    AutoQuitCandidateSources sources;
    sources.metadata = [](const QString& path) -> std::optional<platform::BundleMetadata> {
        if (path.endsWith(QStringLiteral("display.desktop")))
            return platform::BundleMetadata{QStringLiteral("id"), QStringLiteral("Display Name"), QStringLiteral("Bundle Name")};
        if (path.endsWith(QStringLiteral("bundle.desktop")))
            return platform::BundleMetadata{std::nullopt, std::nullopt, QStringLiteral("Bundle Name")};
        return std::nullopt;
    };
    int iconReads = 0;
    sources.fileIcon = [&iconReads](const QString&) {
        ++iconReads;
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    };
    struct Case {
        const char* path;
        std::optional<QString> name;
        QString expected;
    };
    const Case cases[] = {
        {"/usr/share/applications/display.desktop", QStringLiteral("Given"), QStringLiteral("Given")},
        {"/usr/share/applications/display.desktop", std::nullopt, QStringLiteral("Display Name")},
        {"/usr/share/applications/bundle.desktop", std::nullopt, QStringLiteral("Bundle Name")},
        {"/usr/share/applications/org.x.Unreadable.desktop", std::nullopt, QStringLiteral("org.x.Unreadable")},
    };
    for (const Case& c : cases) {
        const AutoQuitCandidate candidate = AutoQuitCandidates::make(
            QUrl::fromLocalFile(QString::fromUtf8(c.path)), std::nullopt, c.name, std::nullopt, std::nullopt, sources);
        EXPECT_EQ(candidate.name, c.expected) << c.path;
        EXPECT_FALSE(candidate.icon.isNull()) << "the file's icon stands in";
    }
    QImage own(2, 2, QImage::Format_ARGB32);
    own.fill(Qt::blue);
    const int before = iconReads;
    const AutoQuitCandidate withIcon = AutoQuitCandidates::make(
        QUrl::fromLocalFile(QStringLiteral("/x.desktop")), QString(), QStringLiteral("X"), own, std::nullopt, sources);
    EXPECT_EQ(iconReads, before) << "an application's own icon needs no file icon";
    EXPECT_EQ(withIcon.id, QStringLiteral("path:/x.desktop")) << "an empty identifier makes a path key";
}

TEST(AutoQuitCandidateLocations, FoldersFollowTheEnvironmentAndNameDesktopFileIDs)
{
    const AutoQuitCandidateLocations defaults = AutoQuitCandidateLocations::freedesktop(QStringLiteral("/home/ada"), QString(), QString());
    EXPECT_EQ(defaults.installedFolders,
              (QStringList{QStringLiteral("/home/ada/.local/share/applications/"), QStringLiteral("/usr/local/share/applications/"),
                           QStringLiteral("/usr/share/applications/"),
                           QStringLiteral("/home/ada/.local/share/flatpak/exports/share/applications/"),
                           QStringLiteral("/var/lib/flatpak/exports/share/applications/"),
                           QStringLiteral("/var/lib/snapd/desktop/applications/")}));
    const AutoQuitCandidateLocations custom = AutoQuitCandidateLocations::freedesktop(
        QStringLiteral("/home/ada"), QStringLiteral("/data/ada"), QStringLiteral("/opt/share/:relative:/usr/share"));
    EXPECT_EQ(custom.installedFolders.mid(0, 3),
              (QStringList{QStringLiteral("/data/ada/applications/"), QStringLiteral("/opt/share/applications/"),
                           QStringLiteral("/usr/share/applications/")}))
        << "a relative data folder is ignored";

    struct Case {
        const char* path;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"/usr/share/applications/org.x.Editor.desktop", QStringLiteral("org.x.Editor")},
        {"/usr/share/applications/kde/konsole.desktop", QStringLiteral("kde-konsole")},
        {"/elsewhere/tool.desktop", QStringLiteral("tool")},
        {"/usr/share/applications/readme.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaults.desktopFileID(QString::fromUtf8(c.path)), c.id) << c.path;
    }
}
