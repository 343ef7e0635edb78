#include "Models/Apps/AppMenuItem.hpp"
#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"
#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace quaymark;

namespace {

QUrl appFile(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

TEST(AppID, TriesBundleIdentifierThenStandardisedPathThenProcess)
{
    struct Case {
        std::optional<QString> bundleIdentifier;
        std::optional<QUrl> bundleURL;
        qint32 pid;
        const char* expected;
    };
    const Case cases[] = {
        {QStringLiteral("com.example.Foo"), appFile("/Applications/Foo.app"), 7, "bundle:com.example.Foo"},
        {QString(), appFile("/Applications/Foo.app/"), 7, "path:/Applications/Foo.app"},
        {std::nullopt, appFile("/Applications/./Tools/../Foo.app"), 7, "path:/Applications/Foo.app"},
        {std::nullopt, std::nullopt, 512, "pid:512"},
        {QString(), std::nullopt, 512, "pid:512"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeAppID(c.bundleIdentifier, c.bundleURL, c.pid), c.expected) << c.expected;
}

TEST(KeptDockApp, IdentityMatchesTheRunningEntryOfTheSameApplication)
{
    const KeptDockApp byPath{QStringLiteral("Foo"), std::nullopt, QStringLiteral("/Applications/./Foo.app")};
    EXPECT_EQ(byPath.appID(), "path:/Applications/Foo.app");
    EXPECT_EQ(byPath.appID(), makeAppID(std::nullopt, appFile("/Applications/Foo.app"), 99));

    const KeptDockApp emptyIdentifier{QStringLiteral("Foo"), QString(), QStringLiteral("/Applications/Foo.app")};
    EXPECT_EQ(emptyIdentifier.appID(), "path:/Applications/Foo.app");

    const KeptDockApp byBundle{QStringLiteral("Foo"), QStringLiteral("com.example.Foo"), QStringLiteral("/x/Foo.app")};
    EXPECT_EQ(byBundle.appID(), "bundle:com.example.Foo");
}

TEST(KeptDockApp, IsMadeOnlyFromEntriesWithABundle)
{
    RunningAppInfo app;
    app.id = QStringLiteral("pid:4");
    app.pid = 4;
    app.name = QStringLiteral("Tool");
    EXPECT_EQ(KeptDockApp::from(app), std::nullopt);

    app.bundleURL = appFile("/Applications/Tools/../Tool.app/");
    app.bundleIdentifier = QStringLiteral("com.example.Tool");
    EXPECT_EQ(KeptDockApp::from(app),
              (KeptDockApp{QStringLiteral("Tool"), QStringLiteral("com.example.Tool"), QStringLiteral("/Applications/Tool.app")}));
}

TEST(KeptDockApp, JsonFormLeavesOutAnAbsentIdentifierAndRequiresTheRest)
{
    const KeptDockApp app{QStringLiteral("Foo"), std::nullopt, QStringLiteral("/Applications/Foo.app")};
    const QJsonObject encoded = encodeJsonValue(app).toObject();
    EXPECT_EQ(encoded.keys(), QStringList({"bundleURLPath", "name"}));
    EXPECT_EQ(decodeJsonValue<KeptDockApp>(encoded), app);

    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"name":"Foo"})", false},
        {R"({"name":"Foo","bundleURLPath":3})", false},
        {R"({"name":"Foo","bundleURLPath":"/A.app","bundleIdentifier":false})", false},
        {R"({"name":"Foo","bundleURLPath":"/A.app","bundleIdentifier":"a.b","extra":1})", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeJsonValue<KeptDockApp>(QJsonDocument::fromJson(c.json).object()).has_value(), c.decodes) << c.json;
}

TEST(WindowInfo, FramesCompareAndHashInTheirStandardisedForm)
{
    const WindowInfo a{42, 7, QStringLiteral("Notes"), QStringLiteral("com.example.notes"), QStringLiteral("Untitled"),
                       QRectF(10, 10, -5, -5)};
    WindowInfo b = a;
    b.frame = QRectF(5, 5, 5, 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 3), qHash(b, 3));

    WindowInfo moved = b;
    moved.frame = QRectF(5, 5.0001, 5, 5); // QRectF's fuzzy == would call this equal
    EXPECT_NE(b, moved);
    WindowInfo otherTitle = b;
    otherTitle.title = QStringLiteral("Other");
    EXPECT_NE(b, otherTitle);
}

TEST(AppMenuItem, SeparatorsAreDisabledItemsWithoutTitleBelowTheTopLevel)
{
    EXPECT_TRUE(AppMenuItem::isSeparatorItem(QStringLiteral("  "), false, false));
    EXPECT_TRUE(AppMenuItem::isSeparatorItem(QStringLiteral("\n"), false, false));
    EXPECT_FALSE(AppMenuItem::isSeparatorItem(QString(), true, false));
    EXPECT_FALSE(AppMenuItem::isSeparatorItem(QString(), false, true));
    EXPECT_FALSE(AppMenuItem::isSeparatorItem(QStringLiteral("Copy"), false, false));
    EXPECT_EQ(AppMenuItem::idForPath({3, 0, 2}), "3.0.2");
    EXPECT_EQ(AppMenuItem::cleanedTitle(QStringLiteral(" \tSave As…\n")), QStringLiteral("Save As…"));
}

TEST(AppMenuItem, ShortcutNeedsACharacterOrAVirtualKeyAndTreesCompareDeeply)
{
    EXPECT_EQ(AppMenuShortcut::make(QString(), 0, std::nullopt), std::nullopt);
    EXPECT_TRUE(AppMenuShortcut::make(QString(), 0, 122).has_value());
    EXPECT_TRUE(AppMenuShortcut::make(QStringLiteral("S"), 1, std::nullopt).has_value());

    AppMenuItem leaf{QStringLiteral("1.0.0"), QStringLiteral("Go"), true, false, {1, 0, 0}, std::nullopt, std::nullopt, {}};
    AppMenuItem tree{QStringLiteral("1"), QStringLiteral("File"), true, false, {1}, std::nullopt, std::nullopt, {leaf}};
    AppMenuItem other = tree;
    EXPECT_EQ(tree, other);
    other.children[0].shortcut = AppMenuShortcut{QStringLiteral("G"), 0, std::nullopt};
    EXPECT_NE(tree, other);
}

TEST(Density, RawValuesAreExactAndTitlesShared)
{
    EXPECT_EQ(fromRaw<RunningChildListDensity>(u"Compact"), std::nullopt);
    EXPECT_EQ(fromRaw<RunningChildListDensity>(u"spacious"), RunningChildListDensity::spacious);
    EXPECT_EQ(fromRaw<ApplicationDrawerGridDensity>(u"comfortable"), ApplicationDrawerGridDensity::comfortable);
    EXPECT_EQ(toRaw(ApplicationDrawerGridDensity::compact), "compact");
    EXPECT_FALSE(decodeJsonValue<RunningChildListDensity>(QJsonValue(QStringLiteral("dense"))).has_value());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(title(allCases<RunningChildListDensity>()[i]), title(allCases<ApplicationDrawerGridDensity>()[i]));
    EXPECT_FALSE(title(RunningChildListDensity::compact).isEmpty());
}

} // namespace
