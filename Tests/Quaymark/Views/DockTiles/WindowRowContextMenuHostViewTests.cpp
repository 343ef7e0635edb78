#include "Localization/DesktopSessionWords.hpp"
#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"
#include "Support/LogSince.hpp"


#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

// A row that notes the presses that reach it.
class PressRecordingRow final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

WindowInfo rowWindow(quint32 id, std::optional<QString> bundle)
{
    WindowInfo window;
    window.id = id;
    window.bundleIdentifier = std::move(bundle);
    return window;
}

struct CopyPathCase {
    const char* name;
    std::optional<WindowInfo> window;
    bool offered;
};

class WindowRowCopyPathTest : public ::testing::TestWithParam<CopyPathCase> {};

TEST_P(WindowRowCopyPathTest, OnlyAFinderWindowsRowGetsTheCopyPathAction)
{
    QList<quint32> copied;
    const auto action = WindowRowContextMenuHostView::copyPathAction(
        GetParam().window, [&copied](const WindowInfo& window) { copied.append(window.id); });
    EXPECT_EQ(bool(action), GetParam().offered);
    if (action) {
        action();
        EXPECT_EQ(copied, QList<quint32>{GetParam().window->id}) << "the row's own window";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowRowCopyPathTest,
    ::testing::Values(CopyPathCase{"finderWindow", rowWindow(7, QStringLiteral("com.apple.finder")), true},
                      CopyPathCase{"otherApplication", rowWindow(8, QStringLiteral("org.gnome.Terminal")), false},
                      CopyPathCase{"finderInOtherCase", rowWindow(9, QStringLiteral("com.apple.Finder")), false},
                      CopyPathCase{"noWindow", std::nullopt, false}),
    [](const ::testing::TestParamInfo<CopyPathCase>& info) { return std::string(info.param.name); });

// On the user's own desktop the file manager's rows offer Copy Path where it tells its windows'
// folders; no other application's rows do.
TEST(WindowRowCopyPath, TheFileManagerThatTellsItsWindowsFoldersGetsTheAction)
{
    const auto offered = [](const char* bundle) {
        return bool(WindowRowContextMenuHostView::copyPathAction(rowWindow(5, QString::fromLatin1(bundle)), [](const WindowInfo&) {}));
    };
    EXPECT_FALSE(offered("org.gnome.Nautilus")) << "before the file manager told anything";
    QuaymarkDesktopWords::setFolderWindowsApplication(QStringLiteral("org.gnome.Nautilus"));
    EXPECT_TRUE(offered("org.gnome.Nautilus"));
    EXPECT_FALSE(offered("org.gnome.Terminal"));
    EXPECT_TRUE(offered("com.apple.finder"));
    QuaymarkDesktopWords::setFolderWindowsApplication(QString());
    EXPECT_FALSE(offered("org.gnome.Nautilus"));
}

class WindowRowContextMenuHostViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.mark();
        row.resize(240, 28);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        WindowRowContextMenuHostView::Binding binding;
        binding.app = RunningAppInfo{};
        binding.app->id = QStringLiteral("finder");
        binding.window = rowWindow(3, QStringLiteral("com.apple.finder"));
        binding.makeMenu = [this](const RunningAppInfo&, const std::optional<WindowInfo>& window,
                                  WindowRowContextMenuHostView::CopyPath copyPath) -> QMenu* {
            madeFor.append(window ? int(window->id) : -1);
            copyPathOffered = bool(copyPath);
            if (makesNoMenu)
                return nullptr;
            auto* menu = new QMenu;
            menu->addAction(QStringLiteral("Close Window"));
            menus.append(menu);
            return menu;
        };
        binding.copyPathForFinderWindow = [](const WindowInfo&) {};
        host = WindowRowContextMenuHostView::install(row, std::move(binding));
    }

    void TearDown() override
    {
        for (const QPointer<QMenu>& menu : menus)
            delete menu.data();
    }

    QString debugText() { return log.snapshot().ephemeralEntries.join('\n'); }

    quaymark::testing::LogSince log;
    PressRecordingRow row;
    WindowRowContextMenuHostView* host = nullptr;
    QList<int> madeFor;
    bool copyPathOffered = false;
    bool makesNoMenu = false;
    QList<QPointer<QMenu>> menus;
};

TEST_F(WindowRowContextMenuHostViewTest, ARightClickOpensOneMenuForTheRowsWindowAndLogsItsHitTest)
{
    // Through the window, which follows the press with a context-menu event.
    QTest::mousePress(row.windowHandle(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(madeFor, QList<int>{3});
    EXPECT_TRUE(copyPathOffered);
    ASSERT_NE(host->shownMenu(), nullptr);
    EXPECT_EQ(row.presses, 0) << "the row's own handling does not see the press";
    const QString text = debugText();
    EXPECT_TRUE(text.contains(QStringLiteral("window_row_context_menu_hit_test result=accepted")));
    EXPECT_TRUE(text.contains(QStringLiteral("window_row_context_menu_event=right_mouse_down")));
    EXPECT_TRUE(text.contains(QStringLiteral("window_row_context_menu_created items=1")));
    host->shownMenu()->close();
    QTest::mouseRelease(row.windowHandle(), Qt::RightButton, {}, QPoint(20, 10));
}

TEST_F(WindowRowContextMenuHostViewTest, AControlClickOpensTheMenuAndAPlainClickReachesTheRow)
{
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(row.presses, 1);
    EXPECT_TRUE(madeFor.isEmpty());
    QTest::mousePress(&row, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
    EXPECT_EQ(madeFor, QList<int>{3});
    EXPECT_EQ(row.presses, 1);
    EXPECT_FALSE(debugText().contains(QStringLiteral("window_row_context_menu_hit_test"))) << "a control-click logs no hit test";
    if (host->shownMenu())
        host->shownMenu()->close();
    QTest::mouseRelease(&row, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
}

TEST_F(WindowRowContextMenuHostViewTest, AnApplicationWithoutAMenuLeavesTheGestureToTheRow)
{
    makesNoMenu = true;
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(madeFor, QList<int>{3});
    EXPECT_EQ(row.presses, 1) << "the press goes on, and with it the panel's own menu";
    EXPECT_EQ(host->shownMenu(), nullptr);
}

TEST_F(WindowRowContextMenuHostViewTest, ARowWithoutItsApplicationOpensNothingAndSaysWhy)
{
    WindowRowContextMenuHostView::install(row, {});
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_TRUE(madeFor.isEmpty());
    EXPECT_TRUE(debugText().contains(QStringLiteral("window_row_context_menu_skipped reason=missing_binding")));
}

} // namespace
