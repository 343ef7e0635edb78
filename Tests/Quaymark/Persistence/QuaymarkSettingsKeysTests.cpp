#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

using namespace quaymark;

namespace {

using Config = QuaymarkConfiguration;

class SettingsKeysTest : public ::testing::Test {
protected:
    SettingsKeysTest()
        : store(folder.filePath(QStringLiteral("configuration.json")), QuaymarkConfigurationStoreOptions{std::chrono::milliseconds(5), folder.path()})
    {
    }
    int announcementsDuring(const std::function<void()>& action)
    {
        int count = 0;
        auto connection = QObject::connect(&store, &QuaymarkConfigurationStore::changed, [&] { ++count; });
        action();
        QObject::disconnect(connection);
        return count;
    }
    QTemporaryDir folder;
    QuaymarkConfigurationStore store;
};

// Every fixed key with the field it must address, checked in its answered type.
struct FlagKey {
    const char* key;
    std::function<bool(const Config&)> field;
};

const std::vector<FlagKey>& flagKeys()
{
    static const std::vector<FlagKey> keys{
        {"Quaymark.panelAnimationEnabled", [](const Config& c) { return c.appearance.panelAnimationEnabled; }},
        {"Quaymark.centeredPanelAnimationEnabled", [](const Config& c) { return c.appearance.centeredPanelAnimationEnabled; }},
        {"Quaymark.windowPreviewEnabled", [](const Config& c) { return c.appearance.windowPreviewEnabled; }},
        {"Quaymark.browserTabPreviewEnabled", [](const Config& c) { return c.appearance.browserTabPreviewEnabled; }},
        {"Quaymark.browserModuleEnabled", [](const Config& c) { return c.appearance.browserModuleEnabled; }},
        {"Quaymark.menuBarBadgesEnabled", [](const Config& c) { return c.menuBarBadgesEnabled; }},
        {"Quaymark.networkAccessEnabled", [](const Config& c) { return c.networkAccessEnabled; }},
        {"Quaymark.settingsDrawerShortcutEnabled", [](const Config& c) { return c.settingsDrawerShortcutEnabled; }},
        {"Quaymark.finderDrawerShortcutEnabled", [](const Config& c) { return c.finderDrawerShortcutEnabled; }},
        {"Quaymark.applicationDrawerShortcutEnabled", [](const Config& c) { return c.applicationDrawerShortcutEnabled; }},
        {"Quaymark.launchpadGestureOpensApplicationDrawer", [](const Config& c) { return c.launchpadGestureOpensApplicationDrawer; }},
        {"Quaymark.trackpadTopCenterOpensMainPanel", [](const Config& c) { return c.trackpadTopCenterOpensMainPanel; }},
        {"Quaymark.notchHoverOpensMainPanel", [](const Config& c) { return c.notchHoverOpensMainPanel; }},
        {"Quaymark.windowLayoutRemembersPositions", [](const Config& c) { return c.windowLayoutRemembersPositions; }},
        {"Quaymark.windowLayoutEnabled", [](const Config& c) { return c.windowLayoutEnabled; }},
        {"Quaymark.windowLayoutShowsQuarters", [](const Config& c) { return c.windowLayoutShowsQuarters; }},
        {"Quaymark.pinnedShortcutShowsTitle", [](const Config& c) { return c.appearance.pinnedShortcutShowsTitle; }},
        {"Quaymark.launchpadAppShowsTitle", [](const Config& c) { return c.appearance.applicationShowsTitle; }},
        {"Quaymark.finderDrawerHasCustomSidebarOrder.v1", [](const Config& c) { return c.finderDrawer.hasCustomSidebarOrder; }},
        {"Quaymark.finderDrawerOpensCreatedFile.v1", [](const Config& c) { return c.finderDrawer.opensCreatedFileAfterCreation; }},
    };
    return keys;
}

} // namespace

TEST_F(SettingsKeysTest, TheTableHasFiftyKeysAndTheFiveRuntimeKeysAreNotAmongThem)
{
    EXPECT_EQ(QuaymarkSettingsKeys::all().size(), 50u);
    for (const QString& key : quaymarkRuntimeOnlyKeys())
        EXPECT_EQ(QuaymarkSettingsKeys::find(key), nullptr) << key.toStdString();
}

TEST_F(SettingsKeysTest, EveryFlagKeyReadsAndWritesItsOwnField)
{
    for (const FlagKey& flag : flagKeys()) {
        const QString key = QString::fromLatin1(flag.key);
        const bool before = flag.field(store.configuration());
        EXPECT_EQ(store.value(key, !before), before) << flag.key;
        store.set(!before, key);
        const Config after = store.configuration();
        EXPECT_EQ(flag.field(after), !before) << flag.key;
        EXPECT_FALSE(after.preferences.contains(key)) << flag.key;
        // Other types are not this key's: the fallback, and no change.
        EXPECT_EQ(store.value(key, QStringLiteral("text")), QStringLiteral("text")) << flag.key;
        EXPECT_EQ(announcementsDuring([&] { store.set(QStringLiteral("true"), key); }), 0) << flag.key;
    }
}

TEST_F(SettingsKeysTest, SizesEnumerationsSecondsAndPlainText)
{
    store.set(20.0, QStringLiteral("Quaymark.panelFontSize"));
    store.set(100.0, QStringLiteral("Quaymark.launchpadAppIconSize"));
    store.set(48.0, QStringLiteral("Quaymark.runningAppIconSize"));
    store.set(QuaymarkTheme::dark, QStringLiteral("Quaymark.theme"));
    store.set(QStringLiteral("light"), QStringLiteral("Quaymark.theme"));
    store.set(PanelAnimationStyle::reveal, QStringLiteral("Quaymark.panelAnimationStyle"));
    store.set(CenteredPanelAnimationStyle::butterfly, QStringLiteral("Quaymark.centeredPanelAnimationStyle"));
    store.set(RunningChildListDensity::spacious, QStringLiteral("Quaymark.runningChildListDensity"));
    store.set(ApplicationDrawerGridDensity::compact, QStringLiteral("Quaymark.launchpadAppGridDensity"));
    store.set(QStringLiteral("/Applications/Player.app"), QStringLiteral("Quaymark.defaultPlayerAppPath"));
    store.set(1800, QStringLiteral("Quaymark.defaultAutoQuitChoice"));

    const Config c = store.configuration();
    EXPECT_EQ(c.appearance.panelFontSize, 20);
    EXPECT_EQ(c.appearance.applicationIconSize, 100);
    EXPECT_EQ(c.appearance.runningAppIconSize, 48);
    EXPECT_EQ(c.appearance.theme, QuaymarkTheme::dark) << "a text is not a theme";
    EXPECT_EQ(c.appearance.panelAnimationStyle, PanelAnimationStyle::reveal);
    EXPECT_EQ(c.appearance.centeredPanelAnimationStyle, CenteredPanelAnimationStyle::butterfly);
    EXPECT_EQ(c.appearance.runningChildListDensity, RunningChildListDensity::spacious);
    EXPECT_EQ(c.appearance.applicationGridDensity, ApplicationDrawerGridDensity::compact);
    EXPECT_EQ(c.playback.defaultPlayerAppPath, QStringLiteral("/Applications/Player.app"));
    EXPECT_EQ(c.playback.defaultAutoQuitChoice, AutoQuitChoice::thirtyMinutes);
    EXPECT_TRUE(c.preferences.isEmpty());

    EXPECT_EQ(store.value(QStringLiteral("Quaymark.theme"), QuaymarkTheme::system), QuaymarkTheme::dark);
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.theme"), QStringLiteral("system")), QStringLiteral("system"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.launchpadAppGridDensity"), ApplicationDrawerGridDensity::spacious),
              ApplicationDrawerGridDensity::compact);
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.defaultAutoQuitChoice"), qint64(-1)), 1800);
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.defaultAutoQuitChoice"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.panelFontSize"), true), true) << "a double key asked as Boolean";

    store.set(1000, QStringLiteral("Quaymark.defaultAutoQuitChoice"));
    EXPECT_EQ(store.configuration().playback.defaultAutoQuitChoice, AutoQuitChoice::off) << "no choice: off";
    store.set(true, QStringLiteral("Quaymark.panelFontSize"));
    EXPECT_EQ(store.configuration().appearance.panelFontSize, 20);
}

TEST_F(SettingsKeysTest, JsonTextForms)
{
    const QString order = QStringLiteral("Quaymark.finderDrawerSidebarOrder.v2");
    EXPECT_EQ(store.value(order, QStringLiteral("d")), QStringLiteral("[]"));
    store.set(QStringLiteral(R"(["x"])"), order);
    EXPECT_EQ(store.configuration().finderDrawer.sidebarOrder, QStringList{QStringLiteral("x")});
    for (const char* rejected : {"x", "", "{\"a\":1}", "[1]"})
        EXPECT_EQ(announcementsDuring([&] { store.set(QString::fromLatin1(rejected), order); }), 0) << rejected;
    EXPECT_EQ(store.configuration().finderDrawer.sidebarOrder, QStringList{QStringLiteral("x")});
    EXPECT_EQ(store.value(order, QStringList{QStringLiteral("d")}), QStringList{QStringLiteral("d")})
        << "a list key answers text only";

    store.set(QStringLiteral(R"([{"appID":"bundle:a","ownerPID":12,"windowID":34}])"),
              QStringLiteral("Quaymark.verticalWindowOrder.v1"));
    EXPECT_EQ(store.configuration().runningApps.windowOrder,
              (QList<VerticalWindowOrderKey>{{QStringLiteral("bundle:a"), 12, 34}}));
    store.set(QStringLiteral(R"([{"name":"Work","labelNumber":2}])"), QStringLiteral("Quaymark.finderDrawerCustomTags.v1"));
    EXPECT_EQ(store.configuration().finderDrawer.customTags, (QList<QuaymarkFinderTag>{{QStringLiteral("Work"), 2}}));
    store.set(QStringLiteral(R"({"general":["a","b"]})"), QStringLiteral("Quaymark.settingsDrawerItemOrderByCategory.v1"));

    // Reading a JSON form and writing it back leaves every field as it was.
    const Config before = store.configuration();
    for (const QuaymarkSettingsKey& entry : QuaymarkSettingsKeys::all()) {
        if (entry.kind != QuaymarkSettingsKey::Kind::jsonText)
            continue;
        const QString text = store.value(entry.key, QString());
        EXPECT_TRUE(QJsonDocument::fromJson(text.toUtf8()).isArray() || QJsonDocument::fromJson(text.toUtf8()).isObject())
            << entry.key.toStdString();
        store.set(text, entry.key);
    }
    EXPECT_EQ(store.configuration(), before);
}

TEST_F(SettingsKeysTest, LineTextForms)
{
    const QString horizontal = QStringLiteral("Quaymark.horizontalRunningAppOrder.v1");
    const QString hidden = QStringLiteral("Quaymark.hiddenVerticalRunningAppIDs.v1");
    struct Case {
        QString text;
        QStringList pieces;
    };
    for (const Case& c : {Case{QStringLiteral("a\n\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
                          Case{QStringLiteral("a\r\nb"), {QStringLiteral("a\r\nb")}},
                          Case{QStringLiteral("a\r\n\nb"), {QStringLiteral("a\r\n"), QStringLiteral("b")}},
                          Case{QStringLiteral("b\na\nb"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}},
                          Case{QStringLiteral("\n\n"), {}}}) {
        store.set(c.text, horizontal);
        EXPECT_EQ(store.configuration().runningApps.horizontalOrder, c.pieces) << c.text.toStdString();
    }

    store.set(QStringLiteral("b\na\nb\nc"), hidden);
    EXPECT_EQ(store.configuration().runningApps.hiddenAppIDs,
              (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(store.value(hidden, QString()), QStringLiteral("a\nb\nc"));
    store.set(QStringList{QStringLiteral("z")}, horizontal);
    store.set(QStringLiteral("x\ny"), horizontal);
    EXPECT_EQ(store.value(horizontal, QString()), QStringLiteral("x\ny"));
    EXPECT_EQ(store.value(horizontal, QStringList{QStringLiteral("d")}), QStringList{QStringLiteral("d")});
    store.set(QString(), QStringLiteral("Quaymark.verticalRunningAppOrder.v1"));
    EXPECT_TRUE(store.configuration().runningApps.verticalOrder.isEmpty());
    store.set(QString(), hidden);
    EXPECT_EQ(store.value(hidden, QStringLiteral("d")), QString()) << "an empty set is the empty text";

    // Scalar order, not UTF-16 order: U+FF21 sorts before U+1F600.
    store.set(QStringLiteral("\U0001F600\n\uFF21"), QStringLiteral("Quaymark.divedExpandedProjectIDs.v2"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.divedExpandedProjectIDs.v2"), QString()), QStringLiteral("\uFF21\n\U0001F600"));
}

TEST_F(SettingsKeysTest, OtherKeysAreFreeFormPreferences)
{
    const QString autoQuit = QStringLiteral("Quaymark.autoQuitEnabled");
    EXPECT_EQ(announcementsDuring([&] { store.set(true, autoQuit); }), 1);
    EXPECT_EQ(store.configuration().preferences.value(autoQuit), QByteArray("true"));
    EXPECT_EQ(announcementsDuring([&] { store.set(true, autoQuit); }), 0);
    EXPECT_TRUE(store.value(autoQuit, false));
    EXPECT_EQ(store.value(autoQuit, qint64(5)), 5);
    EXPECT_EQ(store.value(autoQuit, QStringLiteral("d")), QStringLiteral("d"));

    const QStringList order{QStringLiteral("bundle:a"), QStringLiteral("bundle:b")};
    store.set(order, QStringLiteral("Quaymark.unifiedDockOrder.v1"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.unifiedDockOrder.v1"), QStringList()), order);
    store.set(order, QStringLiteral("Quaymark.settingsDrawerCategoryOrder.v1"));
    EXPECT_TRUE(store.configuration().settingsDrawer.categoryOrder.isEmpty()) << "a fixed key takes text only";

    const QMap<QString, double> widths{{QStringLiteral("name"), 180.5}};
    store.set(widths, QStringLiteral("Quaymark.finderDrawerColumnWidths.v1"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.finderDrawerColumnWidths.v1"), QMap<QString, double>()), widths);

    store.set(QuaymarkTheme::light, QStringLiteral("quaymark.theme"));
    EXPECT_EQ(store.configuration().preferences.value(QStringLiteral("quaymark.theme")), QByteArray("\"light\""));
    EXPECT_EQ(store.configuration().appearance.theme, QuaymarkTheme::system);

    store.set(std::numeric_limits<double>::infinity(), autoQuit);
    EXPECT_FALSE(store.configuration().preferences.contains(autoQuit)) << "a value JSON cannot hold removes the entry";

    store.updateConfiguration([](Config& c) { c.preferences.insert(QStringLiteral("Quaymark.broken"), QByteArray("{tru")); });
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.broken"), 3.5), 3.5);
    EXPECT_EQ(store.configuration().preferences.value(QStringLiteral("Quaymark.broken")), QByteArray("{tru"));
}

TEST_F(SettingsKeysTest, KeyReadsFromManyThreadsSeeWholeChanges)
{
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    QThread* reader = QThread::create([&] {
        while (!stop) {
            const QString text = store.value(QStringLiteral("Quaymark.horizontalRunningAppOrder.v1"), QString());
            const QStringList pieces = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!pieces.isEmpty() && pieces.size() != pieces.first().toInt())
                ++torn;
        }
    });
    reader->start();
    for (int n = 1; n <= 200; ++n)
        store.updateConfiguration([n](Config& c) {
            c.runningApps.horizontalOrder.clear();
            for (int i = 0; i < n; ++i)
                c.runningApps.horizontalOrder.append(QString::number(n));
        });
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(torn, 0);
}
