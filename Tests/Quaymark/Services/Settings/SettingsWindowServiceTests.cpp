// The settings window over an injected environment: the page it opens on, one window brought to
// the front again, what closing ends (the page, the shortcut, the panel's preview, a waiting
// permission flow), Control-W, and the screen it chooses.
#include "Services/Settings/SettingsWindowService.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

using namespace quaymark;

namespace settings_window_service_test {

QuaymarkDisplay display(quint32 id, bool primary = false)
{
    QuaymarkDisplay d;
    d.id = id;
    d.frame = QRectF(0, 0, 1920, 1080);
    d.visibleFrame = d.frame;
    d.isPrimary = primary;
    return d;
}

class SettingsWindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override { service = std::make_unique<SettingsWindowService>(environment()); }
    void TearDown() override { service.reset(); }

    SettingsWindowService::Environment environment()
    {
        SettingsWindowService::Environment e;
        e.setSettingsPreviewActive = [this](bool active, std::optional<QuaymarkDisplay> screen) {
            previews.append({active, screen ? std::optional<quint32>(screen->id) : std::nullopt});
        };
        e.registerSettingsHotKey = [this] { ++registrations; };
        e.unregisterSettingsHotKey = [this] { ++unregistrations; };
        e.cancelPendingPermissionFlow = [this] { ++cancels; };
        e.applicationDrawerFrame = [this] { return drawerFrame; };
        e.hideApplicationDrawer = [this] {
            ++drawerHides;
            previewsBeforeHide = previews.size();
        };
        e.screenWithID = [this](quint32 id) -> std::optional<QuaymarkDisplay> {
            for (const QuaymarkDisplay& d : screens)
                if (d.id == id)
                    return d;
            return std::nullopt;
        };
        e.primaryScreen = [this] { return std::optional(display(1, true)); };
        e.recentEventScreen = [this] { return recentEvent; };
        e.screenContaining = [this](const QRectF& frame) {
            containingAsked = frame;
            return std::optional(display(7));
        };
        e.interactionScreen = [] { return std::optional(display(9)); };
        e.log = [this](const QString& message) { logs << message; };
        return e;
    }

    QString pageTitle() const
    {
        auto* label = service->window() ? service->window()->findChild<QLabel*>(QStringLiteral("SettingsCategoryTitle")) : nullptr;
        return label ? label->text() : QString();
    }

    struct Preview {
        bool active;
        std::optional<quint32> screen;
    };
    std::unique_ptr<SettingsWindowService> service;
    QList<QuaymarkDisplay> screens{display(1, true), display(2), display(7), display(9)};
    std::optional<QuaymarkDisplay> recentEvent;
    std::optional<QRectF> drawerFrame;
    std::optional<QRectF> containingAsked;
    QList<Preview> previews;
    qsizetype previewsBeforeHide = -1;
    QStringList logs;
    int registrations = 0;
    int unregistrations = 0;
    int cancels = 0;
    int drawerHides = 0;
};

TEST_F(SettingsWindowServiceTest, OpensOnTheGivenPageAndAFurtherOpenKeepsOrSwitchesTheSameWindow)
{
    service->open(SettingsCategory::advanced);
    QWidget* window = service->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), SettingsWindowService::windowIdentifier);
    EXPECT_EQ(window->size(), SettingsWindowService::contentSize);
    EXPECT_EQ(window->minimumSize(), SettingsWindowService::minimumSize);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(pageTitle(), settingsCategoryTitle(SettingsCategory::advanced));
    EXPECT_EQ(registrations, 1);

    service->open();
    EXPECT_EQ(service->window(), window) << "one window, brought to the front";
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::advanced) << "no category keeps the page";
    service->open(SettingsCategory::permissions);
    EXPECT_EQ(service->window(), window);
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::permissions);
    EXPECT_EQ(pageTitle(), settingsCategoryTitle(SettingsCategory::permissions)) << "the open window follows";
    EXPECT_EQ(registrations, 1) << "the shortcut is taken by the open that makes the window";
    EXPECT_EQ(logs.count(QStringLiteral("Settings window opened")), 3);
    ASSERT_EQ(previews.size(), 3);
    EXPECT_TRUE(previews.last().active);
}

TEST_F(SettingsWindowServiceTest, ClosingForgetsTheWindowEndsTheFlowAndTheNextOpenStartsOnGeneral)
{
    service->open(SettingsCategory::dock);
    QPointer<QWidget> first = service->window();
    ASSERT_TRUE(first);
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::general);
    EXPECT_EQ(cancels, 1) << "a waiting permission flow ends with the window";
    EXPECT_EQ(unregistrations, 1);
    ASSERT_FALSE(previews.isEmpty());
    EXPECT_FALSE(previews.last().active);
    EXPECT_FALSE(previews.last().screen.has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("Settings window closed")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "a closed window is not kept";

    service->open();
    ASSERT_NE(service->window(), nullptr);
    EXPECT_EQ(pageTitle(), settingsCategoryTitle(SettingsCategory::general));
    EXPECT_EQ(registrations, 2);
}

// While open, the preview follows the window: hidden or minimised it holds nothing, shown again
// it holds the panel on the window's screen.
TEST_F(SettingsWindowServiceTest, WhileOpenThePreviewFollowsTheWindowNotOnlyItsOpenAndClose)
{
    service->open(SettingsCategory::general);
    QWidget* window = service->window();
    ASSERT_NE(window, nullptr);
    const auto settled = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    window->activateWindow();
    settled();
    ASSERT_FALSE(previews.isEmpty());
    ASSERT_TRUE(previews.last().active) << "the shown window holds the panel";

    window->showMinimized();
    settled();
    EXPECT_FALSE(previews.last().active) << "minimised, it holds nothing";
    EXPECT_FALSE(previews.last().screen.has_value());
    window->showNormal();
    window->activateWindow();
    settled();
    EXPECT_TRUE(previews.last().active) << "shown again, it holds the panel";

    window->hide();
    settled();
    EXPECT_FALSE(previews.last().active) << "hidden, it holds nothing";
    EXPECT_NE(service->window(), nullptr) << "hiding is not closing";
}

TEST_F(SettingsWindowServiceTest, AnotherWindowClosingChangesNothing)
{
    service->open(SettingsCategory::browser);
    QWidget other;
    service->windowWillClose(&other);
    service->windowWillClose(nullptr);
    EXPECT_NE(service->window(), nullptr);
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::browser);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(unregistrations, 0);
    EXPECT_TRUE(previews.last().active);
}

TEST_F(SettingsWindowServiceTest, ControlWAloneClosesTheWindowAndEveryOtherKeyGoesToTheContent)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } cases[] = {
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_W, Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key_Q, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        service->open();
        QWidget* window = service->window();
        ASSERT_NE(window, nullptr);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(window, &press);
        QApplication::processEvents();
        EXPECT_EQ(service->window() == nullptr, c.closes) << int(c.key) << " " << int(c.modifiers);
    }
}

TEST_F(SettingsWindowServiceTest, TheScreenIsTheContextsElseTheRecentEventsElseTheInteractionScreen)
{
    const struct {
        const char* name;
        std::optional<QuaymarkWindowPresentationContext> context;
        std::optional<quint32> recent;
        quint32 expected;
    } cases[] = {
        {"the context's display", QuaymarkWindowPresentationContext{2}, 9, 2},
        {"a gone display: the primary, not the recent event's", QuaymarkWindowPresentationContext{5}, 2, 1},
        {"a context without a display: the primary", QuaymarkWindowPresentationContext{std::nullopt}, 2, 1},
        {"no context: the recent event's", std::nullopt, 2, 2},
        {"nothing else: the interaction screen", std::nullopt, std::nullopt, 9},
    };
    for (const auto& c : cases) {
        recentEvent = c.recent ? std::optional(display(*c.recent)) : std::nullopt;
        service = std::make_unique<SettingsWindowService>(environment());
        service->open(std::nullopt, c.context);
        ASSERT_TRUE(service->lastScreen().has_value()) << c.name;
        EXPECT_EQ(service->lastScreen()->id, c.expected) << c.name;
        EXPECT_EQ(previews.last().screen, std::optional<quint32>(c.expected)) << c.name;
    }
}

TEST_F(SettingsWindowServiceTest, AMovedWindowGoesBackToTheCentreAtTheNextOpen)
{
    service->open();
    QWidget* window = service->window();
    ASSERT_NE(window, nullptr);
    const QRect placed = window->geometry();
    window->move(placed.topLeft() + QPoint(120, 60));
    ASSERT_NE(window->geometry(), placed);
    service->open();
    EXPECT_EQ(window->geometry(), placed);
}

TEST_F(SettingsWindowServiceTest, FromTheApplicationDrawerItOpensOnTheDrawersScreenAndHidesTheDrawer)
{
    // Before the drawer ever had a window: the interaction screen.
    service->openFromApplicationDrawer();
    EXPECT_FALSE(containingAsked.has_value());
    EXPECT_EQ(service->lastScreen()->id, 9u);
    EXPECT_EQ(drawerHides, 1);

    drawerFrame = QRectF(100, 100, 400, 300);
    previews.clear();
    service->openFromApplicationDrawer();
    EXPECT_EQ(containingAsked, drawerFrame);
    EXPECT_EQ(service->lastScreen()->id, 7u);
    EXPECT_EQ(previewsBeforeHide, 1) << "the panel keeps showing before the drawer goes";
    EXPECT_TRUE(previews.first().active);
    EXPECT_EQ(previews.first().screen, std::optional<quint32>(7));
}

TEST_F(SettingsWindowServiceTest, ThePagesComeFromTheInjectedFactoryOverTheNavigation)
{
    SettingsNavigationState* seen = nullptr;
    auto e = environment();
    e.makeContent = [&](SettingsNavigationState& navigation) -> QWidget* {
        seen = &navigation;
        auto* page = new QLabel(QStringLiteral("pages"));
        page->setObjectName(QStringLiteral("InjectedPages"));
        return page;
    };
    service = std::make_unique<SettingsWindowService>(std::move(e));
    service->open(SettingsCategory::about);
    ASSERT_NE(service->window(), nullptr);
    EXPECT_EQ(seen, &service->navigation());
    EXPECT_NE(service->window()->findChild<QLabel*>(QStringLiteral("InjectedPages")), nullptr);
    EXPECT_EQ(service->content()->objectName(), QStringLiteral("InjectedPages"));
}

} // namespace settings_window_service_test
