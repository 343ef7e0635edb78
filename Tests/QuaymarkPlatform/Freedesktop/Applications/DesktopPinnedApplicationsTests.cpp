// The user's own desktop's pinned applications: GNOME's list, else Plasma's launchers, else the
// default file manager, browser and terminal.
#include "Freedesktop/Applications/DesktopPinnedApplications.hpp"
#include "Freedesktop/Applications/PlasmaLaunchers.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark::platform;

namespace {

using PlasmaLaunchers::Launcher;
using PlasmaLaunchers::Kind;

TEST(DesktopPinnedApplicationsTest, PlasmasFirstLaunchersLineIsReadEntryByEntry)
{
    const struct {
        const char* name;
        QByteArray text;
        std::optional<QList<Launcher>> expected;
    } cases[] = {
        {"no line", "[General]\nfoo=bar\n", std::nullopt},
        {"empty line skipped",
         "[Containments][1][Applets][2][Configuration][General]\nlaunchers=\n"
         "[Containments][2][Applets][5][Configuration][General]\n"
         "launchers=applications:org.kde.dolphin.desktop,preferred://browser,file:///usr/share/applications/org.kde.konsole.desktop,"
         "preferred://filemanager,applications:../escape.desktop,applications:noext,https://example.org,file:///etc/passwd\n",
         QList<Launcher>{{Kind::desktopID, "org.kde.dolphin.desktop"},
                         {Kind::preferredBrowser, {}},
                         {Kind::entryFile, "/usr/share/applications/org.kde.konsole.desktop"},
                         {Kind::preferredFileManager, {}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlasmaLaunchers::parse(c.text), c.expected) << c.name;
}

class ListedGnome final : public PinnedApplicationsSource {
public:
    std::expected<std::optional<QStringList>, PinnedApplicationsError> answer;
    std::expected<std::optional<QStringList>, PinnedApplicationsError> pinnedDesktopIDs() const override { return answer; }
};

class DesktopPinnedApplicationsSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString applications = folder.filePath("data/applications");
        QDir().mkpath(applications);
        QDir().mkpath(folder.filePath("config"));
        write(applications + "/files.desktop", "[Desktop Entry]\nType=Application\nName=Files\nExec=true\nMimeType=inode/directory;\n");
        write(applications + "/web.desktop", "[Desktop Entry]\nType=Application\nName=Web\nExec=true\nMimeType=x-scheme-handler/https;\n");
        write(applications + "/term.desktop", "[Desktop Entry]\nType=Application\nName=Term\nExec=true\nCategories=System;TerminalEmulator;\n");
        write(folder.filePath("config/mimeapps.list"),
              "[Default Applications]\ninode/directory=files.desktop\nx-scheme-handler/https=web.desktop\n");
        XdgAppBindings::Directories directories;
        directories.configHome = folder.filePath("config");
        directories.dataHome = folder.filePath("data");
        directories.configDirs = {folder.filePath("none")};
        directories.dataDirs = {folder.filePath("none")};
        sources.bindings = std::make_shared<XdgAppBindings>(directories);
        DesktopEntryApplicationCatalogue::Options options;
        options.roots = {applications};
        sources.catalogue = std::make_shared<DesktopEntryApplicationCatalogue>(options);
        gnome = std::make_shared<ListedGnome>();
        gnome->answer = std::optional<QStringList>();
        sources.gnome = gnome;
        sources.plasmaAppletsFile = folder.filePath("config/plasma-org.kde.plasma.desktop-appletsrc");
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The list read; "error" when the read failed.
    std::optional<QStringList> pinned() const
    {
        const auto answer = DesktopPinnedApplications(sources).pinnedDesktopIDs();
        return answer ? *answer : std::optional(QStringList{QStringLiteral("error")});
    }

    QTemporaryDir folder;
    DesktopPinnedApplications::Sources sources;
    std::shared_ptr<ListedGnome> gnome;
};

TEST_F(DesktopPinnedApplicationsSourcesTest, TheFirstSourceWithAListDecides)
{
    // Neither GNOME nor Plasma keeps a list: the defaults, the browser by https when http has none.
    EXPECT_EQ(pinned(), std::optional(QStringList{"files.desktop", "web.desktop", "term.desktop"}));
    // Plasma's launchers, its preferred file manager through the associations.
    write(sources.plasmaAppletsFile, "[General]\nlaunchers=applications:term.desktop,preferred://filemanager,applications:term.desktop\n");
    EXPECT_EQ(pinned(), std::optional(QStringList{"term.desktop", "files.desktop"}));
    // GNOME's list before all.
    gnome->answer = std::optional(QStringList{"web.desktop"});
    EXPECT_EQ(pinned(), std::optional(QStringList{"web.desktop"}));
    // A missing tool is no list; a time-out is an error the import gives up on.
    gnome->answer = std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::ToolMissing, "no gsettings"});
    EXPECT_EQ(pinned(), std::optional(QStringList{"term.desktop", "files.desktop"}));
    gnome->answer = std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::TimedOut, "slow"});
    EXPECT_EQ(pinned(), std::optional(QStringList{"error"}));
}

} // namespace
