#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include "Stores/AutoQuit/AutoQuitReopening.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

// Opening again an application auto-quit has quit: where it is now, and that only what the
// desktop knows is ever opened, whatever the stored history says.

using namespace quaymark;
using runtime_fakes::FakeRuntimeWorkspace;

namespace {

struct ReopenFolders {
    QTemporaryDir root;
    QString applications() const { return root.filePath(QStringLiteral("share/applications")); }
    QString elsewhere() const { return root.filePath(QStringLiteral("elsewhere")); }

    ReopenFolders()
    {
        QDir().mkpath(applications() + QStringLiteral("/vendor"));
        QDir().mkpath(elsewhere());
        write(applications() + QStringLiteral("/notes.desktop"));
        write(applications() + QStringLiteral("/vendor/editor.desktop"));
        write(applications() + QStringLiteral("/readme.txt"));
        write(elsewhere() + QStringLiteral("/evil.desktop"));
        QFile::link(elsewhere() + QStringLiteral("/evil.desktop"), applications() + QStringLiteral("/linked.desktop"));
    }
    static void write(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n");
    }
};

AutoQuitHistoryEntry reopenHistoryEntry(std::optional<QString> bundleIdentifier, std::optional<QString> bundlePath)
{
    AutoQuitHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.name = QStringLiteral("Notes");
    entry.bundleIdentifier = std::move(bundleIdentifier);
    entry.bundlePath = std::move(bundlePath);
    entry.choiceRawValue = 600;
    entry.exitedAt = QDateTime::currentDateTime();
    return entry;
}

template <typename T>
T waitForReopen(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::connect(std::move(task), QCoreApplication::instance(), [&](T value) { result = value; });
    for (int i = 0; i < 1000 && !result; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(result.has_value());
    return result.value_or(T{});
}

} // namespace

TEST(AutoQuitReopening, OpensOnlyWhatTheDesktopKnows)
{
    ReopenFolders folders;
    const QString inside = folders.applications() + QStringLiteral("/notes.desktop");
    const QString nested = folders.applications() + QStringLiteral("/vendor/editor.desktop");
    const QString escaped = folders.applications() + QStringLiteral("/../../elsewhere/evil.desktop");
    const QString outside = folders.elsewhere() + QStringLiteral("/evil.desktop");
    const QString linked = folders.applications() + QStringLiteral("/linked.desktop");
    const QString notAnEntry = folders.applications() + QStringLiteral("/readme.txt");
    const QString gone = folders.applications() + QStringLiteral("/gone.desktop");
    const QString installedPath = QStringLiteral("/opt/notes/notes.desktop");
    const QString runningPath = QStringLiteral("/Applications/Running.app");

    struct Case {
        const char* name;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> bundlePath;
        std::optional<QString> target;
    };
    const Case cases[] = {
        {"an entry in an applications folder", std::nullopt, inside, inside},
        {"an entry in a subfolder of one", std::nullopt, nested, nested},
        {"a path climbing out of the folder", std::nullopt, escaped, std::nullopt},
        {"an entry outside every folder", std::nullopt, outside, std::nullopt},
        {"a link inside pointing outside", std::nullopt, linked, std::nullopt},
        {"a file that is no desktop entry", std::nullopt, notAnEntry, std::nullopt},
        {"an outside path, the identifier known", QStringLiteral("org.example.Notes"), outside, installedPath},
        {"a path gone, the identifier known", QStringLiteral("org.example.Notes"), gone, installedPath},
        {"a path gone, the identifier unknown", QStringLiteral("org.example.Other"), gone, std::nullopt},
        {"a running application's path", std::nullopt, runningPath, runningPath},
        {"neither path nor identifier", std::nullopt, std::nullopt, std::nullopt},
        {"an empty identifier", QString(), std::nullopt, std::nullopt},
    };
    FakeRuntimeWorkspace workspace;
    workspace.installed.insert(QStringLiteral("org.example.Notes"), installedPath);
    workspace.applications = {runtime_fakes::process(42, QStringLiteral("org.example.Running"), runningPath)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutoQuitReopening::launchTarget(reopenHistoryEntry(c.bundleIdentifier, c.bundlePath), &workspace,
                                                  {folders.applications()}),
                  c.target);
    }
}

TEST(AutoQuitReopening, ResolvedLocationPrefersWhatIsThere)
{
    ReopenFolders folders;
    const QString present = folders.applications() + QStringLiteral("/notes.desktop");
    const QString gone = folders.applications() + QStringLiteral("/gone.desktop");
    FakeRuntimeWorkspace workspace;
    workspace.installed.insert(QStringLiteral("org.example.Notes"), QStringLiteral("/opt/notes/notes.desktop"));
    struct Case {
        const char* name;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> bundlePath;
        std::optional<QString> resolved;
    };
    const Case cases[] = {
        {"the stored path when something is there", QStringLiteral("org.example.Notes"), present, present},
        {"else the workspace's path", QStringLiteral("org.example.Notes"), gone, QStringLiteral("/opt/notes/notes.desktop")},
        {"else the stored path all the same", QStringLiteral("org.example.Unknown"), gone, gone},
        {"none without either", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = AutoQuitReopening::resolvedBundleURL(reopenHistoryEntry(c.bundleIdentifier, c.bundlePath), &workspace);
        EXPECT_EQ(url ? std::optional(url->toLocalFile()) : std::nullopt, c.resolved);
    }
}

TEST(AutoQuitReopening, TheOutcomeSaysWhetherItOpened)
{
    auto workspace = std::make_shared<FakeRuntimeWorkspace>();
    workspace->installed.insert(QStringLiteral("org.example.Notes"), QStringLiteral("/opt/notes/notes.desktop"));
    const AutoQuitHistoryEntry known = reopenHistoryEntry(QStringLiteral("org.example.Notes"), std::nullopt);
    const AutoQuitHistoryEntry unknown = reopenHistoryEntry(std::nullopt, QStringLiteral("/tmp/anything"));

    // What follows an open (the notice's mark) runs only after one that succeeded.
    QStringList opened;
    const auto noteOpened = [&opened](const AutoQuitHistoryEntry& entry) { opened << entry.name; };
    EXPECT_EQ(waitForReopen(AutoQuitReopening::reopen(workspace, unknown, noteOpened, {})), AutoQuitReopenOutcome::notFound);
    EXPECT_TRUE(workspace->opened.isEmpty()) << "an unknown path is never handed to the workspace";

    EXPECT_EQ(waitForReopen(AutoQuitReopening::reopen(workspace, known, noteOpened, {})), AutoQuitReopenOutcome::opened);
    EXPECT_EQ(opened, QStringList{known.name});
    EXPECT_EQ(workspace->opened, QStringList{QStringLiteral("/opt/notes/notes.desktop")});
    EXPECT_EQ(workspace->openActivates, QList<bool>{true});

    workspace->openFails = true;
    EXPECT_EQ(waitForReopen(AutoQuitReopening::reopen(workspace, known, noteOpened, {})), AutoQuitReopenOutcome::launchFailed);
    EXPECT_EQ(opened.size(), 1) << "a failed launch marks nothing";
    EXPECT_FALSE(AutoQuitReopening::failureMessage(AutoQuitReopenOutcome::launchFailed, QStringLiteral("Notes")).isEmpty());
    EXPECT_TRUE(AutoQuitReopening::failureMessage(AutoQuitReopenOutcome::notFound, QStringLiteral("Notes"))
                    .contains(QStringLiteral("Notes")));
}
