// The program's translucent windows on a real X server (Xvfb, openbox) through xcb. With no
// compositing manager nothing blends them: each shown tooltip and drawer must carry a window shape
// that leaves out its transparent corners, so the desktop, not black, shows there. With a
// compositing manager (a stand-in that takes _NET_WM_CM_S0, as one announces itself) they stay
// translucent and unshaped; one that starts or exits later is followed. Runs as
// TranslucentWindowsOnX11 (skipped elsewhere), one start of the program per case.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkWindowShape.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/X11CompositingProbe.hpp"
#include "Support/X11TestServer.hpp"
#include "X11/X11DesktopConnection.hpp"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

using namespace quaymark;

namespace {

class TranslucentWindowsOnX11;

// A translucent window of the program, shown by `show` (called until it returns the window).
struct TranslucentCase {
    const char* name;
    QWidget* (*show)(TranslucentWindowsOnX11&);
};

void PrintTo(const TranslucentCase& c, std::ostream* out)
{
    *out << c.name;
}

// The desktop behind the windows.
const QColor desktopColour(40, 120, 200);

class TranslucentWindowsOnX11 : public DemoDesktopStartup, public ::testing::WithParamInterface<TranslucentCase> {
public:
    using DemoDesktopStartup::delegate;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager (runs as TranslucentWindowsOnX11)";
        const auto desktopConnection = platform::X11DesktopConnection::connect();
        // A busy machine may start the group's openbox after the program.
        if (!desktopConnection || !quaymark::testing::processEventsUntil([&] { return desktopConnection->hasWindowManager(); }, 30000))
            GTEST_SKIP() << "no window manager runs (TranslucentWindowsOnX11 starts openbox)";
        ASSERT_TRUE(probe.isConnected());
        probe.paintRoot(desktopColour);
    }
    void TearDown() override
    {
        AppNameTooltipWindowService::shared().hide();
        AppNameTooltipEnvironment::install({});
        DemoDesktopStartup::TearDown();
    }

    // The program started on this X11 desktop, as the user's own.
    void start()
    {
        log.mark();
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.demoPath = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11) << qPrintable(loaded->choice.note);
        platform = loaded->platform;
        ASSERT_NE(platform.ownWindowCompositing, nullptr) << "the compositing manager's selection is followed";
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }

    QWidget* shown()
    {
        QWidget* window = nullptr;
        quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            window = GetParam().show(*this);
            return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
        }, 60000);
        return window;
    }

    // The screen's pixel at a point of the window, as the X server shows it.
    static QColor pixel(QWidget* window, QPoint at)
    {
        const QPoint global = window->mapToGlobal(at);
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
        return image.isNull() ? QColor() : image.pixelColor(0, 0);
    }
    static bool near(const QColor& a, const QColor& b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }
    static std::string describe(const QColor& colour) { return colour.isValid() ? colour.name().toStdString() : "none"; }

    // The X window as it is now (the toolkit makes a tooltip's again when it shows).
    static quint32 nativeID(QWidget* window) { return quint32(window->windowHandle()->winId()); }

    quaymark::testing::X11CompositingProbe probe;
};

QWidget* tooltip(TranslucentWindowsOnX11& t)
{
    PanelController& panel = t.delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    QWidget* anchor = panel.isShown() ? dynamic_cast<QWidget*>(panel.panel()) : nullptr;
    if (!anchor || !anchor->isVisible())
        return nullptr;
    AppNameTooltipWindowService& tips = AppNameTooltipWindowService::shared();
    // A row's frame past the panel's edge, so that the desktop lies behind the tooltip.
    const QRectF row(anchor->width() + 200, 300, 160, 24);
    if (!tips.isVisible()) {
        // The pointer rests on the row.
        AppNameTooltipEnvironment environment;
        environment.pointerLocation = [at = QPointF(anchor->mapToGlobal(row.center()))] { return at; };
        AppNameTooltipEnvironment::install(std::move(environment));
        tips.show(QStringLiteral("Harbour Notes"), anchor, row);
    }
    return tips.panel();
}

QWidget* settingsDrawer(TranslucentWindowsOnX11& t)
{
    HoverDrawerController& drawer = t.delegate->mainPanel()->hoverDrawers()->settings().drawer();
    if (!drawer.isVisible()) {
        drawer.animationsAllowed = [] { return false; };
        drawer.show(QPointF(300, 600), false, false);
    }
    return dynamic_cast<QWidget*>(drawer.panel());
}

} // namespace

TEST_P(TranslucentWindowsOnX11, WithoutACompositingManagerTheWindowIsShapedAndItsCornersShowTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QuaymarkWindowShape::isShaping()) << "no compositing manager runs";
    QWidget* window = shown();
    ASSERT_NE(window, nullptr) << GetParam().name << " shows";
    ASSERT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));

    // The server's shape of the window leaves its corner out and keeps its middle.
    std::optional<QRegion> shape;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return (shape = probe.boundingShape(nativeID(window))).has_value(); }))
        << GetParam().name << " has no window shape";
    const QPoint middle = window->rect().center();
    EXPECT_FALSE(shape->contains(QPoint(0, 0))) << GetParam().name;
    EXPECT_FALSE(shape->contains(QPoint(window->width() - 1, 0))) << GetParam().name;
    EXPECT_TRUE(shape->contains(middle)) << GetParam().name;

    // On screen the corner shows the desktop behind, not black; the middle shows the window.
    QColor corner;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return near(corner = pixel(window, QPoint(0, 0)), desktopColour); }, 30000))
        << GetParam().name << "'s corner shows " << describe(corner);
    QColor inside;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        inside = pixel(window, middle);
        return inside.isValid() && !near(inside, desktopColour) && !near(inside, Qt::black);
    }, 30000)) << GetParam().name << "'s middle shows " << describe(inside);
}

TEST_P(TranslucentWindowsOnX11, WithACompositingManagerItStaysTranslucentAndTheShapeFollowsTheManager)
{
    ASSERT_TRUE(probe.takeCompositingSelection());
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(QuaymarkWindowShape::isShaping()) << "a compositing manager runs";
    QWidget* window = shown();
    ASSERT_NE(window, nullptr) << GetParam().name << " shows";
    QCoreApplication::processEvents();
    EXPECT_FALSE(probe.boundingShape(nativeID(window)).has_value()) << GetParam().name << " is shaped under a compositor";
    EXPECT_FALSE(QuaymarkWindowShape::shapeOf(window).has_value());

    // The manager exits: the shown window is shaped at once.
    probe.releaseCompositingSelection();
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return QuaymarkWindowShape::isShaping(); }));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return probe.boundingShape(nativeID(window)).has_value(); }))
        << GetParam().name << " is not shaped after the manager went";

    // A manager starts again: the shape goes.
    ASSERT_TRUE(probe.takeCompositingSelection());
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return !QuaymarkWindowShape::isShaping(); }));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return !probe.boundingShape(nativeID(window)).has_value(); }))
        << GetParam().name << " keeps its shape under a compositor";
}

INSTANTIATE_TEST_SUITE_P(Openbox, TranslucentWindowsOnX11,
                         ::testing::Values(TranslucentCase{"tooltip", &tooltip}, TranslucentCase{"settingsDrawer", &settingsDrawer}),
                         [](const ::testing::TestParamInfo<TranslucentCase>& info) { return std::string(info.param.name); });

namespace {

// A menu of the translucent drawer's views, whose "background: transparent" it inherits: an
// opaque window that must not show black.
class DrawerPopupsTranslucentWindowsOnX11 : public TranslucentWindowsOnX11 {
protected:
    void SetUp() override
    {
        TranslucentWindowsOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(user.isConnected());
    }
    // A case that failed with a button held or a menu open leaves the next case none.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        TranslucentWindowsOnX11::TearDown();
    }
    // The application drawer opened by a click on the panel's Apps shortcut (the panel shown by
    // its hot key's action), without its animation; its view once its window shows.
    ApplicationDrawerView* openApplicationDrawer()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ApplicationDrawerController& application = delegate->mainPanel()->hoverDrawers()->application();
        application.drawer().animationsAllowed = [] { return false; };
        if (!user.stepUntil([&] { return panel.isShown(); }) || !user.clickDrawerShortcut(DrawerShortcutKind::application))
            return nullptr;
        ApplicationDrawerView* view = nullptr;
        quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* candidate = qobject_cast<ApplicationDrawerView*>(widget); candidate && candidate->isVisible())
                    view = candidate;
            return view && view->window()->windowHandle() && view->window()->windowHandle()->isExposed();
        }, 60000);
        return view && view->window()->windowHandle() && view->window()->windowHandle()->isExposed() ? view : nullptr;
    }
    // A right click through the server on the drawer's blank area below its grids: its menu.
    QMenu* blankAreaMenu(ApplicationDrawerView& view)
    {
        QWidget* viewport = view.scrollView()->viewport();
        return quaymark::testing::rightClickForMenu(user, viewport, QPoint(viewport->width() / 2, viewport->height() - 20));
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // The share of the window's pixels on screen that are black.
    static double blackShare(QWidget* window)
    {
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), window->width(), window->height()).toImage();
        if (image.isNull() || image.width() == 0 || image.height() == 0)
            return 1.0;
        qint64 black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += near(image.pixelColor(x, y), Qt::black);
        return double(black) / double(qint64(image.width()) * image.height());
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

TEST_F(DrawerPopupsTranslucentWindowsOnX11, TheApplicationDrawersBlankAreaMenuShowsItsFaceNotBlack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QuaymarkWindowShape::isShaping()) << "no compositing manager runs";
    ApplicationDrawerView* view = openApplicationDrawer();
    ASSERT_NE(view, nullptr) << "the application drawer shows";

    // A right click on the blank area: the drawer's menu, with its items readable on its ground.
    QMenu* menu = blankAreaMenu(*view);
    ASSERT_NE(menu, nullptr) << "the right click opened the drawer's menu";
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
    ASSERT_FALSE(menu->testAttribute(Qt::WA_TranslucentBackground));
    double share = 1;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return (share = blackShare(menu)) < 0.2; }, 10000))
        << share * 100 << "% of the menu is black";
    menu->close();
}

// Without a compositing manager no shadow sets a window off the desktop: the drawer's blank-area
// menu and the uninstall window each show an edge, a line on screen apart from their own ground;
// and the menu's item under the XTest pointer is highlighted legibly.
TEST_F(DrawerPopupsTranslucentWindowsOnX11, WithoutACompositingManagerTheBlankAreaMenuAndTheUninstallWindowShowAnEdge)
{
    // The uninstall window's scan looks through this home, not the user's.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    quaymark::testing::ScopedEnvironmentVariable previousHome("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QuaymarkWindowShape::isShaping()) << "no compositing manager runs";
    const auto lightness = [](const QColor& colour) { return colour.isValid() ? qGray(colour.rgb()) : -1000; };

    ApplicationDrawerView* view = openApplicationDrawer();
    ASSERT_NE(view, nullptr) << "the application drawer shows";
    QMenu* menu = blankAreaMenu(*view);
    ASSERT_NE(menu, nullptr) << "the right click opened the drawer's menu";
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
    // The XTest pointer on its first item: the item is highlighted, its text standing out from
    // its ground as an item menu's does (not light on light).
    QAction* first = nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled() && !first)
            first = action;
    ASSERT_NE(first, nullptr);
    const QRect item(menu->mapToGlobal(menu->actionGeometry(first).topLeft()), menu->actionGeometry(first).size());
    ASSERT_TRUE(user.moveOnto(item.center() + QPoint(0, 60)));
    ASSERT_TRUE(user.moveOnto(item.center()));
    ASSERT_TRUE(user.stepUntil([&] { return menu->activeAction() == first; })) << "the pointer is on the item";
    int contrast = 0;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        const QImage row = QGuiApplication::primaryScreen()->grabWindow(0, item.x(), item.y(), item.width(), item.height()).toImage();
        if (row.isNull())
            return false;
        const int ground = qGray(row.pixel(2, row.height() / 2));
        contrast = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x)
                contrast = std::max(contrast, std::abs(qGray(row.pixel(x, y)) - ground));
        return contrast >= 90;
    }, 10000)) << "the highlighted item's text stands only " << contrast << " apart from its ground";

    QColor menuEdge, menuGround;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        menuEdge = pixel(menu, QPoint(menu->width() / 2, 0));
        menuGround = pixel(menu, QPoint(menu->width() / 2, 2));
        return std::abs(lightness(menuEdge) - lightness(menuGround)) >= 12;
    }, 10000)) << "the menu's edge " << describe(menuEdge) << " on its ground " << describe(menuGround);
    menu->close();
    delegate->mainPanel()->hoverDrawers()->application().hidePanel(true);

    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:com.example.harbour");
    app.name = QStringLiteral("Harbour Notes");
    app.bundleIdentifier = QStringLiteral("com.example.harbour");
    app.appURL = QUrl::fromLocalFile(home.filePath(QStringLiteral("Applications/Harbour Notes.app")));
    const AppUninstallTarget target(app);
    AppUninstallWindowService* windows = delegate->uninstallWindows();
    ASSERT_NE(windows, nullptr);
    windows->open(target, QImage(), QRectF(), {});
    QWidget* window = windows->window(target.id);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    QColor windowEdge, windowGround;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        windowEdge = pixel(window, QPoint(window->width() / 2, 0));
        windowGround = pixel(window, QPoint(window->width() / 2, 3));
        return !near(windowEdge, desktopColour) && std::abs(lightness(windowEdge) - lightness(windowGround)) >= 12;
    }, 10000)) << "the uninstall window's edge " << describe(windowEdge) << " on its ground " << describe(windowGround);
    window->close();
}

} // namespace
