// The items the program's drags carry: entries, their order, and what marks an application drag.
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

namespace Types = QuaymarkPasteboardTypes;

RunningAppInfo providerRunningApp(std::optional<QUrl> bundleURL)
{
    RunningAppInfo app;
    app.id = QStringLiteral("bundle:org.example.Editor");
    app.pid = 42;
    app.name = QStringLiteral("Editor");
    app.bundleIdentifier = QStringLiteral("org.example.Editor");
    app.bundleURL = std::move(bundleURL);
    return app;
}

class DragProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.beginAppDrag = [this] { ++holds; };
    }
    QuaymarkDragSession session;
    int holds = 0;
};

TEST_F(DragProviderTest, ARunningApplicationTravelsAsAnApplicationOnlyWhenItsBundleIsALocalEntry)
{
    const LaunchpadAppDragPayload earlier{"bundle:earlier", "Earlier", std::nullopt, "/earlier.desktop"};
    struct Row {
        const char* name;
        std::optional<QUrl> bundleURL;
        std::optional<QString> appPath; // none: the running-app entry alone
    };
    const Row rows[] = {
        {"desktop entry", QUrl::fromLocalFile("/usr/share/applications/org.example.Editor.desktop"),
         QStringLiteral("/usr/share/applications/org.example.Editor.desktop")},
        {"simulated bundle", QUrl::fromLocalFile("/Applications/Editor.app"), QStringLiteral("/Applications/Editor.app")},
        {"upper-case extension", QUrl::fromLocalFile("/Applications/Editor.APP"), QStringLiteral("/Applications/Editor.APP")},
        {"a '..' component", QUrl::fromLocalFile("/usr/share/applications/../applications/x/../Editor.desktop"),
         QStringLiteral("/usr/share/applications/Editor.desktop")},
        {"no bundle", std::nullopt, std::nullopt},
        {"not a file URL", QUrl("https://example.org/Editor.app"), std::nullopt},
        {"another extension", QUrl::fromLocalFile("/usr/bin/editor.sh"), std::nullopt},
        {"no extension", QUrl::fromLocalFile("/usr/bin/editor"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.publishLaunchpadAppDrag(earlier);
        holds = 0;
        const RunningAppInfo app = providerRunningApp(row.bundleURL);
        const auto item = QuaymarkDragProvider::runningAppPasteboardItem(app, session);
        EXPECT_EQ(QuaymarkDragProvider::runningAppString(*item), app.id);
        if (!row.appPath) {
            EXPECT_EQ(item->formats(), QStringList{Types::runningApp});
            EXPECT_EQ(session.launchpadAppPayload(), earlier) << "no application drag is marked";
            EXPECT_EQ(holds, 0);
            continue;
        }
        const LaunchpadAppDragPayload expected{app.id, app.name, app.bundleIdentifier, *row.appPath};
        EXPECT_EQ(item->formats(), (QStringList{Types::runningApp, Types::plainText, Types::launchpadApp}));
        EXPECT_EQ(item->data(Types::plainText), expected.dragText().toUtf8());
        EXPECT_EQ(QuaymarkDragProvider::launchpadAppPayload(*item), expected);
        EXPECT_EQ(session.launchpadAppPayload(), expected);
        EXPECT_EQ(holds, 1);
    }
}

TEST_F(DragProviderTest, AnApplicationItemCarriesItsTextAsPlainTextThenAsTheApplicationType)
{
    const LaunchpadAppDragPayload payload{"bundle:b", "B", QStringLiteral("b"), "/apps/b.desktop"};
    const auto item = QuaymarkDragProvider::appPasteboardItem(payload, session);
    EXPECT_EQ(item->formats(), (QStringList{Types::plainText, Types::launchpadApp}));
    EXPECT_EQ(item->text(), payload.dragText());
    EXPECT_EQ(QuaymarkDragProvider::launchpadAppPayload(*item), payload);
    EXPECT_EQ(session.launchpadAppPayload(), payload);
    EXPECT_EQ(holds, 1);
    (void)QuaymarkDragProvider::appPasteboardItem(payload, session);
    EXPECT_EQ(holds, 2) << "building the item again starts the drawer's hold again";

    // The plain-text entry is never read back.
    QMimeData textOnly;
    textOnly.setText(payload.dragText());
    EXPECT_EQ(QuaymarkDragProvider::launchpadAppPayload(textOnly), std::nullopt);
    EXPECT_EQ(QuaymarkDragProvider::launchpadAppPayload(payload.dragText()), payload);
}

TEST_F(DragProviderTest, AShortcutItemCarriesExactlyTwoEntriesPlainTextFirst)
{
    const QUuid id(QStringLiteral("{e7a4d950-00b1-4d8c-a6a4-6b2e1a1b1f03}"));
    const auto item = QuaymarkDragProvider::shortcutPasteboardItem(id);
    EXPECT_EQ(item->formats(), (QStringList{Types::plainText, Types::shortcut}));
    EXPECT_EQ(item->text(), QStringLiteral("quaymark-shortcut:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03"));
    EXPECT_EQ(item->data(Types::shortcut), QByteArray("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03"));
    EXPECT_EQ(QuaymarkDragProvider::shortcutID(*item), id);
    EXPECT_FALSE(session.launchpadAppPayload()) << "a shortcut drag marks no application drag";

    QMimeData broken;
    broken.setData(Types::shortcut, "not-a-uuid");
    EXPECT_EQ(QuaymarkDragProvider::shortcutID(broken), std::nullopt);
}

} // namespace
} // namespace quaymark
