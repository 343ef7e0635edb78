#include "Services/AppUninstall/AppUninstallWindowService.hpp"

#include "Support/QuaymarkScreens.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace quaymark;

namespace {

AppUninstallTarget uninstallTarget(const QString& id, const QString& name)
{
    LaunchpadAppInfo app;
    app.id = id;
    app.name = name;
    app.appURL = QUrl::fromLocalFile(id);
    return AppUninstallTarget(app);
}

QuaymarkDisplay uninstallDisplay(quint32 id, QRectF frame, QRectF visible, bool primary)
{
    QuaymarkDisplay display;
    display.id = id;
    display.isPrimary = primary;
    display.frame = frame;
    display.visibleFrame = visible;
    return display;
}

class AppUninstallWindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppUninstallWindowService::Environment environment;
        environment.setPresentationActive = [this](bool active) { presentation.append(active); };
        environment.makeContent = [this](const AppUninstallTarget& target, const QImage&, std::function<void()> onFinish,
                                         std::function<void()> onClose) -> QWidget* {
            ++contentsMade;
            finishes.append(std::move(onFinish));
            closes.insert(target.id, std::move(onClose));
            return new QLabel(target.name);
        };
        environment.isBusy = [this](const QWidget*) { return busyContent; };
        environment.displays = [this] { return displays; };
        environment.interactionDisplay = [this]() -> std::optional<QuaymarkDisplay> { return displays.constFirst(); };
        service = std::make_unique<AppUninstallWindowService>(std::move(environment));
    }
    QRectF appKitFrame(QWidget* window) const { return QuaymarkScreens::toAppKit(QRectF(window->geometry())); }

    QList<bool> presentation;
    int contentsMade = 0;
    bool busyContent = false;
    QList<std::function<void()>> finishes;
    QHash<QString, std::function<void()>> closes;
    QList<QuaymarkDisplay> displays{uninstallDisplay(1, {0, 0, 1440, 900}, {0, 0, 1440, 875}, true),
                                    uninstallDisplay(2, {1440, 0, 2560, 1440}, {1440, 0, 2560, 1415}, false)};
    std::unique_ptr<AppUninstallWindowService> service;
};

TEST_F(AppUninstallWindowServiceTest, OpensOneFixedBorderlessWindowPerTargetNamedAfterIt)
{
    service->open(uninstallTarget("/apps/notes.desktop", "Notes"), {}, QRectF(100, 100, 780, 600), [] {});
    QWidget* window = service->window(QStringLiteral("/apps/notes.desktop"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("Quaymark.uninstall./apps/notes.desktop"));
    EXPECT_EQ(window->size(), QSize(760, 560));
    EXPECT_EQ(window->minimumSize(), QSize(760, 560));
    EXPECT_EQ(window->maximumSize(), QSize(760, 560)) << "the window cannot be resized";
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(AppUninstallWindowService::isAtFrontLevel(window));
    EXPECT_EQ(presentation, QList<bool>{true});
}

TEST_F(AppUninstallWindowServiceTest, PlacesOverTheDrawerOnItsScreenOrCentresWithoutADrawer)
{
    struct Case {
        const char* what;
        QRectF drawer;
        QRectF expected;
    };
    const Case cases[] = {
        {"over a drawer on the first screen", {100, 100, 780, 600}, {110, 120, 760, 560}},
        {"over a drawer on the second screen", {3100, 100, 900, 700}, {3170, 170, 760, 560}},
        {"no drawer: centred on the interaction screen", {}, {340, 157.5, 760, 560}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("/apps/%1.desktop").arg(++n);
        service->open(uninstallTarget(id, "App"), {}, c.drawer, [] {});
        QWidget* window = service->window(id);
        ASSERT_NE(window, nullptr) << c.what;
        const QRectF frame = appKitFrame(window);
        EXPECT_NEAR(frame.x(), c.expected.x(), 1) << c.what;
        EXPECT_NEAR(frame.y(), c.expected.y(), 1) << c.what;
        EXPECT_EQ(frame.size(), c.expected.size()) << c.what;
    }
}

TEST_F(AppUninstallWindowServiceTest, OpeningTheSameTargetAgainRaisesItsWindowWhichStartsOverUnlessItsContentIsBusy)
{
    struct Case {
        const char* what;
        bool busy;
        int contents;        // contents made after the second open
        int finishedFirst;   // after the shown content's completion ran
        int finishedSecond;
    };
    const Case cases[] = {
        {"a page left open starts over with the new completion", false, 2, 0, 1},
        {"a run under way keeps its page and first completion", true, 1, 1, 0},
    };
    for (const Case& c : cases) {
        busyContent = c.busy;
        const AppUninstallTarget notes = uninstallTarget(QStringLiteral("/apps/%1.desktop").arg(c.busy), "Notes");
        contentsMade = 0;
        finishes.clear();
        int firstFinished = 0;
        int secondFinished = 0;
        service->open(notes, {}, QRectF(100, 100, 780, 600), [&] { ++firstFinished; });
        QPointer<QWidget> first = service->window(notes.id);
        QPointer<QWidget> firstContent = service->content(notes.id);
        ASSERT_NE(firstContent, nullptr) << c.what;
        first->showMinimized();
        service->lowerToNormalLevel(notes.id);
        service->open(notes, {}, QRectF(100, 100, 780, 600), [&] { ++secondFinished; });
        EXPECT_EQ(service->window(notes.id), first.data()) << c.what << ": no second window";
        EXPECT_EQ(contentsMade, c.contents) << c.what;
        EXPECT_EQ(firstContent.isNull(), !c.busy) << c.what << ": the old content goes unless busy";
        ASSERT_NE(service->content(notes.id), nullptr) << c.what;
        EXPECT_TRUE(service->content(notes.id)->isVisibleTo(first)) << c.what;
        EXPECT_FALSE(first->isMinimized()) << c.what;
        EXPECT_TRUE(AppUninstallWindowService::isAtFrontLevel(first)) << c.what;
        ASSERT_FALSE(finishes.isEmpty()) << c.what;
        finishes.constLast()();
        EXPECT_EQ(firstFinished, c.finishedFirst) << c.what;
        EXPECT_EQ(secondFinished, c.finishedSecond) << c.what;
        service->close(notes.id);
    }
}

TEST_F(AppUninstallWindowServiceTest, TheDrawerStaysInItsExternalStateUntilTheLastWindowGoesByEitherRoute)
{
    service->open(uninstallTarget("/apps/a.desktop", "A"), {}, QRectF(100, 100, 780, 600), [] {});
    service->open(uninstallTarget("/apps/b.desktop", "B"), {}, QRectF(100, 100, 780, 600), [] {});
    presentation.clear();
    // The content's close action for A.
    closes.value(QStringLiteral("/apps/a.desktop"))();
    EXPECT_EQ(service->window(QStringLiteral("/apps/a.desktop")), nullptr);
    EXPECT_TRUE(presentation.isEmpty()) << "B is still open";
    // B closed by the window system.
    QPointer<QWidget> b = service->window(QStringLiteral("/apps/b.desktop"));
    ASSERT_TRUE(b);
    b->close();
    EXPECT_TRUE(service->openTargetIDs().isEmpty());
    EXPECT_EQ(presentation, QList<bool>{false});
    // A close for a target without a window does nothing.
    service->close(QStringLiteral("/apps/a.desktop"));
    EXPECT_EQ(presentation, QList<bool>{false});
}

TEST_F(AppUninstallWindowServiceTest, ALoweredWindowReturnsToItsLevelWhenItBecomesActive)
{
    service->open(uninstallTarget("/apps/a.desktop", "A"), {}, QRectF(100, 100, 780, 600), [] {});
    QWidget* window = service->window(QStringLiteral("/apps/a.desktop"));
    service->lowerToNormalLevel(QStringLiteral("/apps/a.desktop"));
    EXPECT_FALSE(AppUninstallWindowService::isAtFrontLevel(window));
    EXPECT_TRUE(window->isVisible()) << "lowering keeps it shown";
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &activate);
    EXPECT_TRUE(AppUninstallWindowService::isAtFrontLevel(window));
}

} // namespace
