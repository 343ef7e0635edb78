// The tab strips of a GTK program of 3 windows with 100 tabs each, standing in for browsers, read
// through the AT-SPI backend on a private X server and accessibility bus: the whole read off the
// main thread (each tab's title and whether it is the selected one), and the main thread's share,
// which takes the same rows from the answers the backend already has and never waits.
#include "Support/RequireWork.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestServer.hpp"

#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <future>
#include <memory>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int benchmarkWindows = 3;
constexpr int benchmarkTabsPerWindow = 100;

struct TabRow {
    QString title;
    bool selected = false;
};

class TabStripsProgram {
public:
    TabStripsProgram()
    {
        if (m_server.display().isEmpty())
            return;
        m_session = std::make_unique<quaymark::testing::PrivateAtspiSession>(m_server.display());
        if (!m_session->isUp())
            return;
        QStringList arguments{QStringLiteral("--windows"), QString::number(benchmarkWindows)};
        for (int i = 0; i < benchmarkTabsPerWindow; ++i)
            arguments << QStringLiteral("Tab %1 of a page with a longer title").arg(i);
        m_pid = m_session->startNotebook(arguments);
        if (m_pid == 0)
            return;
        AtspiAccessibility::Options options;
        options.callTimeout = std::chrono::milliseconds(5000);
        m_backend = std::make_unique<AtspiAccessibility>(m_session->sessionBus(), options);
        m_backend->start();
        if (!quaymark::testing::processEventsUntil([&] { return m_backend->knowsApplication(m_pid); }, 60000))
            return;
        // The tab lists, found once off the main thread as the program's tab reader finds them.
        m_lists = std::async(std::launch::async, [this] { return findLists(); }).get();
    }

    bool isReady() const { return m_lists.size() == benchmarkWindows; }
    const AtspiAccessibility& backend() const { return *m_backend; }

    QList<TabRow> readRows() const
    {
        QList<TabRow> rows;
        for (const AccessibilityElement& list : m_lists) {
            const auto tabs = m_backend->copyAttribute(list, QStringLiteral("AXTabs"));
            for (const AccessibilityElement& tab : tabs ? tabs->toElements().value_or(QList<AccessibilityElement>{}) : QList<AccessibilityElement>{}) {
                const auto title = m_backend->copyAttribute(tab, ax::kTitle);
                const auto selected = m_backend->copyAttribute(tab, ax::kSelected);
                if (title && title->toString())
                    rows.append({*title->toString(), selected && selected->toBool().value_or(false)});
            }
        }
        return rows;
    }

private:
    QList<AccessibilityElement> findLists() const
    {
        QList<AccessibilityElement> lists;
        std::deque<AccessibilityElement> queue{m_backend->applicationElement(m_pid)};
        for (int seen = 0; !queue.empty() && seen < 400; ++seen) {
            const AccessibilityElement current = queue.front();
            queue.pop_front();
            const auto role = m_backend->copyAttribute(current, ax::kRole);
            if (role && role->toString() == QStringLiteral("AXTabGroup")) {
                lists << current;
                continue;
            }
            const auto children = m_backend->copyAttribute(current, ax::kChildren);
            for (const AccessibilityElement& child : children ? children->toElements().value_or(QList<AccessibilityElement>{})
                                                              : QList<AccessibilityElement>{})
                queue.push_back(child);
        }
        return lists;
    }

    quaymark::testing::PrivateXServer m_server;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> m_session;
    std::unique_ptr<AtspiAccessibility> m_backend;
    qint32 m_pid = 0;
    QList<AccessibilityElement> m_lists;
};

TabStripsProgram& program()
{
    static TabStripsProgram shared;
    return shared;
}

void BM_AtspiTabStripsReadOffTheMainThread(benchmark::State& state)
{
    TabStripsProgram& tabs = program();
    if (!benchmarks::requireWork(state, tabs.isReady(), "no GTK program with 3 tab strips (Xvfb, at-spi2-core, python3-gi)"))
        return;
    for (auto _ : state) {
        const QList<TabRow> rows = std::async(std::launch::async, [&] { return tabs.readRows(); }).get();
        if (!benchmarks::requireCount(state, rows.size(), benchmarkWindows * benchmarkTabsPerWindow, "tabs read"))
            return;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_AtspiTabStripsReadOffTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AtspiTabStripsOnTheMainThread(benchmark::State& state)
{
    TabStripsProgram& tabs = program();
    if (!benchmarks::requireWork(state, tabs.isReady(), "no GTK program with 3 tab strips (Xvfb, at-spi2-core, python3-gi)"))
        return;
    // A read off the main thread leaves its answers for the main thread.
    (void)std::async(std::launch::async, [&] { return tabs.readRows(); }).get();
    for (auto _ : state) {
        const QList<TabRow> rows = tabs.readRows();
        if (!benchmarks::requireCount(state, rows.size(), benchmarkWindows * benchmarkTabsPerWindow, "tabs taken on the main thread"))
            return;
        benchmark::DoNotOptimize(rows);
        // The answers to the reads it sent again come in between frames.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["main_thread_waits"] = double(tabs.backend().mainThreadWaits());
}
BENCHMARK(BM_AtspiTabStripsOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
