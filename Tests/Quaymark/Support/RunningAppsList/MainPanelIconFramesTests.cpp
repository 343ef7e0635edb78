#include "Support/RunningAppsList/MainPanelIconFrames.hpp"

#include "Support/RunningAppsList/IconFlight.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>

using namespace quaymark;

namespace {

ShortcutItem appShortcut(const QString& uuid, const QString& path)
{
    ShortcutItem item;
    item.id = QUuid(uuid);
    item.title = QStringLiteral("App");
    item.value = path;
    item.kind = ShortcutKind::app;
    return item;
}

RunningAppInfo runningApp(const QString& id, const QString& path)
{
    RunningAppInfo app;
    app.id = id;
    app.bundleURL = QUrl::fromLocalFile(path);
    return app;
}

const QString kEditorUUID = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kPlayerUUID = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");

class MainPanelIconFramesTest : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> window;
    QWidget* strip = nullptr;
    QWidget* button = nullptr;

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(200, 100, 400, 200);
        strip = new QWidget(window.get());
        strip->setGeometry(10, 20, 300, 64);
        button = new QWidget(window.get());
        button->setGeometry(10, 100, 32, 32);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        MainPanelIconFrames::apps().clear();
        MainPanelIconFrames::shortcuts().clear();
    }
};

TEST_F(MainPanelIconFramesTest, ABoxGivesItsViewsRectOnScreenOnlyWhileTheViewIsShown)
{
    ScreenFrameBoxes<QString> boxes;
    boxes.setBox("tile", strip, [](const QWidget&) { return std::optional<QRectF>(QRectF(64, 0, 64, 64)); });
    boxes.setBox("whole", button);
    const QPointF stripOrigin = strip->mapToGlobal(QPointF(0, 0));
    EXPECT_EQ(boxes.screenFrame("tile"), std::optional<QRectF>(QRectF(stripOrigin + QPointF(64, 0), QSizeF(64, 64))));
    EXPECT_EQ(boxes.screenFrame("whole"), std::optional<QRectF>(QRectF(button->mapToGlobal(QPointF(0, 0)), QSizeF(32, 32))));
    EXPECT_EQ(boxes.screenFrame("unknown"), std::nullopt);

    strip->hide();
    EXPECT_EQ(boxes.screenFrame("tile"), std::nullopt);
    strip->show();
    window->hide(); // a hidden ancestor
    EXPECT_EQ(boxes.screenFrame("tile"), std::nullopt);
    window->show();
    delete button;
    button = nullptr;
    EXPECT_EQ(boxes.screenFrame("whole"), std::nullopt);
    boxes.removeView(strip);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(MainPanelIconFramesTest, TheRegistryIsBounded)
{
    ScreenFrameBoxes<int> boxes;
    for (int i = 0; i < ScreenFrameBoxes<int>::kMaximumBoxes; ++i)
        ASSERT_TRUE(boxes.setBox(i, strip));
    EXPECT_FALSE(boxes.setBox(-1, strip));
    EXPECT_TRUE(boxes.setBox(0, button)); // a known key is replaced
    EXPECT_EQ(boxes.count(), ScreenFrameBoxes<int>::kMaximumBoxes);
}

TEST_F(MainPanelIconFramesTest, AnApplicationsFrameIsItsDockTileElseItsShortcutButton)
{
    const QList<ShortcutItem> shortcuts = {appShortcut(kPlayerUUID, "/apps/player.desktop"),
                                           appShortcut(kEditorUUID, "/apps/editor.desktop")};
    MainPanelIconFrames::apps().setBox(IconFlight::normalizedPath("/apps/editor.desktop"), strip,
                                       [](const QWidget&) { return std::optional<QRectF>(QRectF(0, 0, 64, 64)); });
    MainPanelIconFrames::shortcuts().setBox(QUuid(kPlayerUUID), button);
    const QRectF tile(strip->mapToGlobal(QPointF(0, 0)), QSizeF(64, 64));
    const QRectF shortcutButton(button->mapToGlobal(QPointF(0, 0)), QSizeF(32, 32));

    struct Case {
        const char* name;
        QString path;
        QSet<QUuid> uncommon;
        std::optional<QRectF> expected;
    };
    const std::vector<Case> cases = {
        {"a dock tile, by its standardised path", "/apps/./editor.desktop/", {}, tile},
        {"a shortcut button", "/apps/player.desktop", {}, shortcutButton},
        {"a shortcut pinned only in the drawer", "/apps/player.desktop", {QUuid(kPlayerUUID)}, std::nullopt},
        {"another letter case is another file", "/apps/Player.desktop", {}, std::nullopt},
        {"nothing shows it", "/apps/other.desktop", {}, std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(MainPanelIconFrames::frame(entry.path, shortcuts, entry.uncommon), entry.expected);
    }
}

TEST_F(MainPanelIconFramesTest, ATilesKeyNamesItsShortcutOrItsApplication)
{
    const QHash<QString, QUuid> pathMap = {{IconFlight::normalizedPath("/apps/editor.desktop"), QUuid(kEditorUUID)},
                                           {IconFlight::normalizedPath("/apps/player.desktop"), QUuid(kPlayerUUID)}};
    const QList<RunningAppInfo> running = {runningApp("bundle:editor", "/apps/editor.desktop"),
                                           runningApp("bundle:terminal", "/apps/terminal.desktop")};
    struct Case {
        const char* name;
        QString path;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"running, merged into its shortcut", "/apps/editor.desktop", "s:" + kEditorUUID},
        {"running without a shortcut", "/apps//terminal.desktop", QStringLiteral("a:bundle:terminal")},
        {"not running, with a shortcut", "/apps/player.desktop", "s:" + kPlayerUUID.toUpper()},
        {"neither", "/apps/other.desktop", std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(MainPanelIconFrames::tileKey(entry.path, running, pathMap), entry.expected);
    }
}

} // namespace
