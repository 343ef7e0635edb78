#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollArea>

// The started program on the demo desktop, its panel shown with a running Dived thread: while
// nothing but the thread's spinner moves, the window repaints only the spinner's pixels, at a
// spinner's pace and straight into its store; with the panel hidden nothing is painted at all.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

// Every paint event a window's widgets receive, as the part of the window it covers.
class WindowPaintRecorder : public QObject {
public:
    struct Paint {
        QString widget;
        QRect rect;
    };
    explicit WindowPaintRecorder(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~WindowPaintRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == m_window) {
                const QRect rect = static_cast<QPaintEvent*>(event)->rect();
                paints.append({QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName(),
                               rect.translated(widget->mapTo(m_window, QPoint(0, 0)))});
            }
        }
        return false;
    }
    QList<Paint> paints;

private:
    QWidget* m_window;
};

class IdleRepaintStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                view = found;
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    bool runUntil(const std::function<bool()>& done, Duration step = 100ms)
    {
        return waitUntil(
            [&] {
                scheduler.advance(step);
                return done();
            },
            30000);
    }
    // Moves the program's time on in small steps, handling the events of each.
    void runFor(Duration span, Duration step = 5ms)
    {
        for (Duration passed{0}; passed < span; passed += step) {
            scheduler.advance(step);
            QCoreApplication::processEvents();
        }
    }
    BusySpinnerView* turningSpinner() const
    {
        for (BusySpinnerView* spinner : view->findChildren<BusySpinnerView*>())
            if (spinner->isVisible() && spinner->isAnimating())
                return spinner;
        return nullptr;
    }

    PanelView* view = nullptr;
};

TEST_F(IdleRepaintStartup, ARunningThreadsSpinnerRepaintsOnlyItsOwnPixelsAtASpinnersPace)
{
    BusySpinnerView* spinner = nullptr;
    QScrollArea* list = view->listSection();
    // Rows made while start-up work still lands may be rebuilt once on a slow machine: take the
    // spinner that stays over three seconds.
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_TRUE(runUntil([&] { return (spinner = turningSpinner()) != nullptr; }, 200ms));
        // In the middle of the list's view, away from its faded edges.
        list->ensureWidgetVisible(spinner, 0, 60);
        runFor(3s, 20ms);
        if (turningSpinner() == spinner)
            break;
    }
    ASSERT_EQ(turningSpinner(), spinner);
    QWidget* window = spinner->window();
    RunningAppsVerticalList* rows = view->verticalListView()->verticalList();
    // Rows that land late may move the spinner within the list: scroll it back until it stays.
    // The rows' late work runs in the machine's time, not the program's, and so does their slide
    // to new places after a change: each try first lets the work under way and the slide end.
    const auto listAtRest = [&] {
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
        return waitUntil([&] { return !rows->isContentMoving(); }, 30000);
    };
    QRect lastSpinnerRect;
    QRect lastListRect;
    const auto placeInList = [&] {
        if (!listAtRest())
            return false;
        // The spinner's centre in the middle of the list's view, away from its faded edges (a
        // widget already in view, however near an edge, is not scrolled by ensureWidgetVisible).
        const QPoint centre = spinner->mapTo(list->widget(), spinner->rect().center());
        list->ensureVisible(centre.x(), centre.y(), 0, list->viewport()->height() / 2);
        runFor(200ms, 20ms);
        lastSpinnerRect = QRect(spinner->mapTo(window, QPoint(0, 0)), spinner->size());
        lastListRect = QRect(list->viewport()->mapTo(window, QPoint(0, 0)), list->viewport()->size());
        return !rows->isContentMoving() && lastListRect.adjusted(0, 30, 0, -30).contains(lastSpinnerRect);
    };
    const auto rectText = [](const QRect& rect) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
    };
    bool placed = false;
    for (int attempt = 0; attempt < 20 && !placed; ++attempt)
        placed = placeInList();
    ASSERT_TRUE(placed) << "the spinner never stayed in the middle of the list: spinner " << rectText(lastSpinnerRect)
                        << ", list " << rectText(lastListRect) << (rows->isContentMoving() ? ", the rows still sliding" : "");
    QRect spinnerRect = lastSpinnerRect;

    // Work that started with the panel (icons, counts and tab favicons read off the main thread) may
    // land late on a busy machine and repaint or move its rows once: let the background work and
    // the rows' slide finish, then wait for a second with nothing but the spinner.
    const auto onlyTheSpinnerPainted = [&spinnerRect](const WindowPaintRecorder& paints) {
        return std::all_of(paints.paints.cbegin(), paints.paints.cend(),
                           [&spinnerRect](const WindowPaintRecorder::Paint& paint) { return spinnerRect.contains(paint.rect); });
    };
    bool settled = false;
    for (int attempt = 0; attempt < 20 && !settled; ++attempt) {
        if (attempt > 0 && !placeInList())
            continue;
        spinnerRect = lastSpinnerRect;
        WindowPaintRecorder settling(window);
        runFor(1s);
        settled = onlyTheSpinnerPainted(settling) && !rows->isContentMoving()
                  && spinnerRect == QRect(spinner->mapTo(window, QPoint(0, 0)), spinner->size());
    }
    ASSERT_TRUE(settled) << "the list never rested for a second with only the spinner painting: spinner "
                         << rectText(lastSpinnerRect) << ", list " << rectText(lastListRect);

    WindowPaintRecorder recorder(window);
    const int directBefore = spinner->directFrames();
    runFor(2s);
    // Frames put straight into the window's store come with no paint event.
    const int directFrames = spinner->directFrames() - directBefore;
    int spinnerFrames = directFrames;
    QStringList elsewhere;
    for (const WindowPaintRecorder::Paint& paint : recorder.paints) {
        if (paint.widget.startsWith(QLatin1String("quaymark::BusySpinnerView")))
            ++spinnerFrames;
        if (!spinnerRect.contains(paint.rect) && elsewhere.size() < 8)
            elsewhere.append(QStringLiteral("%1 (%2,%3 %4x%5)")
                                 .arg(paint.widget)
                                 .arg(paint.rect.x())
                                 .arg(paint.rect.y())
                                 .arg(paint.rect.width())
                                 .arg(paint.rect.height()));
    }
    EXPECT_TRUE(elsewhere.isEmpty()) << "painted beyond the spinner " << qPrintable(elsewhere.join(QStringLiteral(", ")));
    // 12 to 20 frames a second over the two seconds, nearly all of them without a paint pass.
    EXPECT_GE(spinnerFrames, 24);
    EXPECT_LE(spinnerFrames, 40);
    EXPECT_GE(directFrames, spinnerFrames - 2);
}

TEST_F(IdleRepaintStartup, TheHiddenPanelPaintsNothingAndItsSpinnerStops)
{
    BusySpinnerView* spinner = nullptr;
    ASSERT_TRUE(runUntil([&] { return (spinner = turningSpinner()) != nullptr; }, 200ms));
    QWidget* window = spinner->window();
    PanelController& panel = delegate->mainPanel()->panel();
    panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !panel.isShown() && !window->isVisible(); }));
    runFor(1s, 20ms);
    EXPECT_FALSE(spinner->isAnimating());

    WindowPaintRecorder recorder(window);
    runFor(3s, 10ms);
    EXPECT_TRUE(recorder.paints.isEmpty()) << recorder.paints.size() << " paints, the first of "
                                           << qPrintable(recorder.paints.value(0).widget);
}

} // namespace
} // namespace quaymark
