// The first-run plan: which pinned applications are kept, linked or left out, read from the Dock
// property list's "persistent-apps" and from GNOME Shell's favourites matched to the catalogue.
#include "Services/DockTiles/SystemDockReader.hpp"
#include "Services/DockTiles/SystemDockSources.hpp"

#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Platform/Workspace/PinnedApplicationsSource.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const QDateTime kDockReadNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const KeptDockApp kReadFinder{"Finder", QStringLiteral("com.apple.finder"), "/System/Library/CoreServices/Finder.app"};

QVariantMap dockTile(const QVariant& url, const std::optional<QString>& bundle = std::nullopt, const std::optional<QString>& label = std::nullopt)
{
    QVariantMap tileData{{"file-data", QVariantMap{{"_CFURLString", url}, {"_CFURLStringType", 15}}}};
    if (bundle)
        tileData.insert("bundle-identifier", *bundle);
    if (label)
        tileData.insert("file-label", *label);
    return QVariantMap{{"tile-data", tileData}, {"tile-type", "file-tile"}};
}

QVariantMap dockDomain(const QVariantList& apps)
{
    return QVariantMap{{"persistent-apps", apps}};
}

TEST(SystemDockReaderTest, PersistentAppsReadOnlyFromWellFormedTiles)
{
    const QUrl base = QUrl::fromLocalFile("/demo/");
    const SystemDockItem safari{QUrl::fromLocalFile("/Applications/Safari.app"), QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")};
    struct Row {
        const char* name;
        QVariant domain;
        QList<SystemDockItem> expected;
    };
    const Row rows[] = {
        {"a tile", dockDomain({dockTile("file:///Applications/Safari.app", "com.apple.Safari", "Safari")}), {safari}},
        {"relative to the list's folder", dockDomain({dockTile("applications/x.desktop")}),
         {SystemDockItem{QUrl::fromLocalFile("/demo/applications/x.desktop"), std::nullopt, std::nullopt}}},
        {"an element that is no dictionary empties the list",
         dockDomain({dockTile("file:///Applications/Safari.app", "com.apple.Safari", "Safari"), QString("x")}), {}},
        {"no such key", QVariantMap{{"persistent-others", QVariantList{}}}, {}},
        {"the key is no array", QVariantMap{{"persistent-apps", QVariantMap{}}}, {}},
        {"the domain is no dictionary", QVariantList{dockTile("file:///a.app")}, {}},
        {"not a file URL", dockDomain({dockTile("https://example.org/Safari.app"), dockTile("file:///Applications/Safari.app", "com.apple.Safari", "Safari")}),
         {safari}},
        {"URL not text", dockDomain({dockTile(42)}), {}},
        {"no file-data", dockDomain({QVariantMap{{"tile-data", QVariantMap{{"bundle-identifier", "a"}}}}}), {}},
        {"tile-data not a dictionary", dockDomain({QVariantMap{{"tile-data", QVariantList{}}}}), {}},
        {"an identifier that is no text is none", dockDomain({dockTile("file:///a.app", std::nullopt, "A")}),
         {SystemDockItem{QUrl::fromLocalFile("/a.app"), std::nullopt, QStringLiteral("A")}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SystemDockReader::persistentAppItems(row.domain, base), row.expected) << row.name;

    QVariantMap numberIdentifier = dockTile("file:///a.app");
    QVariantMap data = numberIdentifier["tile-data"].toMap();
    data.insert("bundle-identifier", 7);
    numberIdentifier["tile-data"] = data;
    EXPECT_EQ(SystemDockReader::persistentAppItems(dockDomain({numberIdentifier}), base),
              (QList<SystemDockItem>{{QUrl::fromLocalFile("/a.app"), std::nullopt, std::nullopt}}));

    QVariantList many;
    for (int i = 0; i < SystemDockReader::maximumItems + 10; ++i)
        many.append(dockTile(QStringLiteral("file:///a%1.app").arg(i)));
    EXPECT_EQ(SystemDockReader::persistentAppItems(dockDomain(many), base).size(), SystemDockReader::maximumItems);
}

TEST(SystemDockReaderTest, RunningOrRecentlyUsedAppsAreKeptOthersWithAUseBecomeLinks)
{
    const auto item = [](const char* path, const char* bundle, std::optional<QString> label = std::nullopt) {
        return SystemDockItem{QUrl::fromLocalFile(path), QString::fromLatin1(bundle), std::move(label)};
    };
    const QList<SystemDockItem> items{
        item("/Applications/Finder.app", "com.apple.finder", "Finder again"),
        item("/Applications/Launchpad.app", "com.apple.launchpad.launcher"),
        item("/Applications/Apps.app", "com.apple.apps.launcher"),
        item("/Applications/Safari.app", "com.apple.Safari", "Safari"),
        item("/Applications/Mail.app/", "com.apple.mail"),
        item("/Applications/Maps.app", "com.apple.Maps", "Maps"),
        item("/Applications/Notes.app", "com.apple.Notes", "Notes"),
        item("/Applications/Gone.app", "com.example.Gone", "Gone"),
        item("/Applications/./Safari.app", "com.apple.Safari", "Safari twice"),
        SystemDockItem{QUrl::fromLocalFile("/opt/Tools/Editor.app"), std::nullopt, std::nullopt},
        SystemDockItem{QUrl::fromLocalFile("/opt/Tools/../Tools/Editor.app"), QString(), QStringLiteral("Editor twice")},
    };
    const QHash<QString, QDateTime> uses{
        {"/Applications/Mail.app", kDockReadNow.addDays(-3)},
        {"/Applications/Maps.app", kDockReadNow.addDays(-30)},
        {"/opt/Tools/Editor.app", kDockReadNow.addSecs(-SystemDockReader::recentUseSeconds)},
        {"/Applications/Launchpad.app", kDockReadNow},
    };
    SystemDockReader::Facts facts;
    facts.now = kDockReadNow;
    facts.fileExists = [](const QString& path) { return !path.contains("Gone"); };
    facts.lastUsed = [&uses](const KeptDockApp& app) -> std::optional<QDateTime> {
        const auto found = uses.constFind(app.bundleURLPath);
        return found == uses.constEnd() ? std::nullopt : std::optional(*found);
    };
    const SystemDockImportPlan plan =
        SystemDockReader::plan(items, {QStringLiteral("bundle:com.apple.Safari"), QStringLiteral("bundle:com.apple.Notes.other")}, facts);

    EXPECT_EQ(plan.keptApps,
              (QList<KeptDockApp>{kReadFinder, {"Safari", QStringLiteral("com.apple.Safari"), "/Applications/Safari.app"},
                                  {"Mail", QStringLiteral("com.apple.mail"), "/Applications/Mail.app"},
                                  {"Editor", std::nullopt, "/opt/Tools/Editor.app"}}))
        << "Finder first; running Safari; Mail used three days ago; Editor used exactly seven days ago; no launcher, "
           "no second Finder or Safari, no missing file";
    ASSERT_EQ(plan.moreLinks.size(), 1) << "Maps (a month ago) is linked; Notes (no use, not running) is left out";
    const ShortcutItem& maps = plan.moreLinks.first();
    EXPECT_EQ(maps.title, "Maps");
    EXPECT_EQ(maps.value, "/Applications/Maps.app");
    EXPECT_EQ(maps.kind, ShortcutKind::app);
    EXPECT_EQ(maps.symbolName, "app.fill");
    EXPECT_FALSE(maps.id.isNull());
    EXPECT_FALSE(maps.iconImagePath || maps.iconStyle || maps.textIcon || maps.defaultIconImagePath);
}

TEST(SystemDockReaderTest, WithoutAnyPinnedApplicationFinderIsKeptAlone)
{
    SystemDockReader::Facts facts;
    facts.now = kDockReadNow;
    facts.fileExists = [](const QString&) { return true; };
    EXPECT_EQ(SystemDockReader::plan({}, {}, facts), (SystemDockImportPlan{{kReadFinder}, {}}));
}

// Pinned applications from a stand-in for the desktop's list.
class ListedPinnedApplications final : public platform::PinnedApplicationsSource {
public:
    std::expected<std::optional<QStringList>, platform::PinnedApplicationsError> answer;
    std::expected<std::optional<QStringList>, platform::PinnedApplicationsError> pinnedDesktopIDs() const override { return answer; }
};

class SystemDockSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        applications = folder.filePath("applications");
        QDir().mkpath(applications);
        for (const char* id : {"org.gnome.Nautilus", "firefox", "org.gnome.Maps", "org.gnome.Calculator", "org.gnome.Weather"})
            write(applications + "/" + id + ".desktop",
                  QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=true\n");
        // GNOME Shell's record: Maps used a month ago, Calculator two days ago.
        write(folder.filePath("application_state"),
              "<?xml version=\"1.0\"?>\n<application-state><context id=\"\">"
              "<application id=\"org.gnome.Maps.desktop\" score=\"1\" last-seen=\""
                  + QByteArray::number(kDockReadNow.addDays(-30).toSecsSinceEpoch())
                  + "\"/><application id=\"org.gnome.Calculator.desktop\" score=\"1\" last-seen=\""
                  + QByteArray::number(kDockReadNow.addDays(-2).toSecsSinceEpoch()) + "\"/></context></application-state>\n");
        platform::DesktopEntryApplicationCatalogue::Options options;
        options.roots = {applications};
        options.applicationStatePath = folder.filePath("application_state");
        catalogue = std::make_shared<platform::DesktopEntryApplicationCatalogue>(options);
        pinned = std::make_shared<ListedPinnedApplications>();
    }
    static void write(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    SystemDockSources sources(const QString& propertyList = {}) const
    {
        return SystemDockSources{pinned, catalogue, propertyList, launchTimes, kDockReadNow};
    }
    QString entry(const char* id) const { return applications + "/" + id + ".desktop"; }

    QTemporaryDir folder;
    QString applications;
    std::shared_ptr<platform::DesktopEntryApplicationCatalogue> catalogue;
    std::shared_ptr<ListedPinnedApplications> pinned;
    ApplicationLaunchHistory::LaunchTimes launchTimes;
};

TEST_F(SystemDockSourcesTest, TheDesktopsOwnListIsKeptAsItStandsUsedOrNotWithoutFinder)
{
    // The drawer's own launch history: Weather opened an hour ago; the others' uses do not matter.
    launchTimes.insert(QStringLiteral("path:") + entry("org.gnome.Weather"), double(kDockReadNow.addSecs(-3600).toSecsSinceEpoch()));
    pinned->answer = std::optional(QStringList{"org.gnome.Nautilus.desktop", "not-installed.desktop", "org.gnome.Maps.desktop",
                                               "firefox.desktop", "org.gnome.Calculator.desktop", "org.gnome.Weather.desktop",
                                               "org.gnome.Maps.desktop"});
    const std::optional<SystemDockImportPlan> plan = sources().read({QStringLiteral("bundle:firefox")});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->keptApps,
              (QList<KeptDockApp>{{"org.gnome.Nautilus", QStringLiteral("org.gnome.Nautilus"), entry("org.gnome.Nautilus")},
                                  {"org.gnome.Maps", QStringLiteral("org.gnome.Maps"), entry("org.gnome.Maps")},
                                  {"firefox", QStringLiteral("firefox"), entry("firefox")},
                                  {"org.gnome.Calculator", QStringLiteral("org.gnome.Calculator"), entry("org.gnome.Calculator")},
                                  {"org.gnome.Weather", QStringLiteral("org.gnome.Weather"), entry("org.gnome.Weather")}}))
        << "every pinned application in the desktop's order, never used ones too; no Finder, no entry twice, none missing";
    EXPECT_TRUE(plan->moreLinks.isEmpty());
}

TEST_F(SystemDockSourcesTest, AFailedReadImportsNothingAndOnlyTheDemoDesktopUsesTheDockPropertyList)
{
    pinned->answer = std::unexpected(platform::PinnedApplicationsError{platform::PinnedApplicationsErrorKind::TimedOut, "timed out"});
    EXPECT_EQ(sources().read({}), std::nullopt);

    write(folder.filePath("dock.plist"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>persistent-apps</key><array>"
          "<dict><key>tile-data</key><dict><key>bundle-identifier</key><string>firefox</string><key>file-data</key><dict>"
          "<key>_CFURLString</key><string>applications/firefox.desktop</string></dict></dict></dict>"
          "</array></dict></plist>\n");
    // The user's own desktop without a list, or with an empty one: nothing of the demo's list, no Finder.
    for (const std::optional<QStringList>& answer : {std::optional<QStringList>(), std::optional(QStringList{})}) {
        pinned->answer = answer;
        EXPECT_EQ(sources(folder.filePath("dock.plist")).read({QStringLiteral("bundle:firefox")}), SystemDockImportPlan{});
    }
    // The demo desktop (no list of the desktop's own): the Dock property list, Finder first.
    const std::optional<SystemDockImportPlan> demo =
        SystemDockSources({}, catalogue, folder.filePath("dock.plist"), {}, kDockReadNow).read({QStringLiteral("bundle:firefox")});
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->keptApps, (QList<KeptDockApp>{kReadFinder, {"firefox", QStringLiteral("firefox"), entry("firefox")}}))
        << "the name is the file's without its extension";
    EXPECT_EQ(SystemDockSources({}, catalogue, folder.filePath("missing.plist"), {}, kDockReadNow).read({}), (SystemDockImportPlan{{kReadFinder}, {}}))
        << "an unreadable Dock list imports Finder alone";
}

TEST(SystemDockDemoListTest, TheDemoDockListFollowsTheRules)
{
    const QString list = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/dock.plist");
    const QString entries = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/applications/");
    ApplicationLaunchHistory::LaunchTimes times{
        {QStringLiteral("bundle:notion.id"), double(kDockReadNow.addDays(-2).toSecsSinceEpoch())},
        {QStringLiteral("bundle:com.apple.calculator"), double(kDockReadNow.addDays(-20).toSecsSinceEpoch())},
    };
    const std::optional<SystemDockImportPlan> plan =
        SystemDockSources({}, {}, list, times, kDockReadNow).read({QStringLiteral("bundle:com.apple.Safari"), QStringLiteral("bundle:com.apple.mail")});
    ASSERT_TRUE(plan);
    QStringList kept;
    for (const KeptDockApp& app : plan->keptApps)
        kept << app.appID();
    EXPECT_EQ(kept, (QStringList{"bundle:com.apple.finder", "bundle:com.apple.Safari", "bundle:com.apple.mail", "bundle:notion.id"}))
        << "the launcher, Finder's own tile and Maps (no entry) are skipped; Music, Code and Terminal neither run nor were used";
    EXPECT_EQ(plan->keptApps.value(1).bundleURLPath, QDir::cleanPath(entries + "com.apple.Safari.desktop"));
    ASSERT_EQ(plan->moreLinks.size(), 1);
    EXPECT_EQ(plan->moreLinks.first().title, "Calculator");
}

} // namespace
} // namespace quaymark
