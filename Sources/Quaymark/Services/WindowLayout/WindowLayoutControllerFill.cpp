#include "Services/WindowLayout/WindowLayoutController.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/WindowLayout/WindowLayoutGeometry.hpp"

#include <QCollator>
#include <QLocale>
#include <QCoreApplication>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace quaymark {

namespace {

bool isOfferable(const platform::RunningApplication& app, qint32 placedPID, qint32 ownPid)
{
    return app.activationPolicy == platform::ActivationPolicy::Regular && app.pid != placedPID && app.pid != ownPid;
}

QCoro::Task<void> launchForFill(QPointer<WindowLayoutController> controller, std::shared_ptr<platform::Workspace> workspace,
                                QString path, std::function<void(qint32)> found, std::function<void()> failed)
{
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    const auto launched = co_await workspace->openApplication(path, configuration);
    if (!controller)
        co_return;
    if (launched)
        found(launched->pid);
    else
        failed();
}

} // namespace

QList<platform::RunningApplication> WindowLayoutController::fillCandidates(const QList<qint32>& recentPIDs,
                                                                           const QList<platform::RunningApplication>& running,
                                                                           qint32 placedPID, qint32 ownPid)
{
    QList<platform::RunningApplication> recent;
    for (const qint32 pid : recentPIDs) {
        const auto it = std::find_if(running.cbegin(), running.cend(), [pid](const platform::RunningApplication& a) { return a.pid == pid; });
        if (it == running.cend() || !isOfferable(*it, placedPID, ownPid))
            continue;
        if (std::none_of(recent.cbegin(), recent.cend(), [pid](const platform::RunningApplication& a) { return a.pid == pid; }))
            recent.append(*it);
    }
    QList<platform::RunningApplication> others;
    for (const platform::RunningApplication& app : running) {
        if (!isOfferable(app, placedPID, ownPid))
            continue;
        if (std::any_of(recent.cbegin(), recent.cend(), [&app](const platform::RunningApplication& a) { return a.pid == app.pid; }))
            continue;
        others.append(app);
    }
    // The file browser's order: case-insensitive, digits as numbers; equal names keep their order.
    // The C locale collates without numbers: English stands in for it.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(others.begin(), others.end(), [&collator](const platform::RunningApplication& a, const platform::RunningApplication& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return recent + others;
}

void WindowLayoutController::offerAssist(const QList<qint32>& recentPIDs, qint32 placedPID, WindowLayout layout, quint32 displayID,
                                         const QRectF& visibleFrame, const QRectF& primaryFrame, qint64 generation)
{
    if (generation != m_generation || !m_deps.assist)
        return;
    const QList<platform::RunningApplication> candidates = fillCandidates(
        recentPIDs, m_deps.workspace ? m_deps.workspace->runningApplications() : QList<platform::RunningApplication>(), placedPID,
        ownPid());
    const QRectF free = WindowLayoutGeometry::frame(layout, visibleFrame);
    const QPointF center = free.center();
    const QPointer<WindowLayoutController> self(this);
    m_deps.assist->showPill(center, [self, candidates, center, layout, displayID, free, primaryFrame] {
        if (!self || !self->m_deps.assist)
            return;
        if (self->m_deps.refreshLibrary)
            self->m_deps.refreshLibrary();
        const QList<LaunchpadAppInfo> library = self->m_deps.libraryApps ? self->m_deps.libraryApps() : QList<LaunchpadAppInfo>();
        self->m_deps.assist->showList(
            candidates, library, self->searchAliases(), center,
            [self, layout, displayID, free, primaryFrame](const WindowLayoutFillChoice& choice) {
                if (!self)
                    return;
                self->dismiss();
                self->fill(choice, layout, displayID, free, primaryFrame);
            },
            [self] {
                if (self)
                    self->dismiss();
            });
    });
    if (m_deps.scheduler)
        m_deps.assist->setDeadline(m_deps.scheduler->clock().monotonic() + kPillCountdown);
    installEventMonitors(placedPID);
    startTicker();
}

ApplicationSearchAliases WindowLayoutController::searchAliases() const
{
    if (!m_deps.configuration)
        return {};
    return ApplicationSearchAliasCodec::decode(
        m_deps.configuration->value(QString::fromLatin1(ApplicationSearchAliasCodec::kConfigurationKey), QString()));
}

void WindowLayoutController::fill(const WindowLayoutFillChoice& choice, WindowLayout layout, quint32 displayID, const QRectF& frame,
                                  const QRectF& primaryFrame)
{
    if (!m_deps.engine)
        return;
    const QPointer<WindowLayoutController> self(this);
    const WindowFrameEngine engine = *m_deps.engine;
    const std::shared_ptr<platform::Accessibility> accessibility = m_deps.accessibility;
    const auto placing = [self, engine, accessibility, layout, displayID, frame, primaryFrame](const platform::RunningApplication& app) {
        return [self, engine, accessibility, app, layout, displayID, frame, primaryFrame](const WindowFrameEngine::Target& target) {
            placeFill(self, engine, accessibility.get(), target, app, layout, displayID, frame, primaryFrame);
        };
    };
    if (choice.running) {
        lookForWindow(choice.running->pid, 0, placing(*choice.running));
        return;
    }
    if (!choice.appURL.isValid() || !m_deps.workspace)
        return;
    const QString path = choice.appURL.isLocalFile() ? choice.appURL.toLocalFile() : choice.appURL.toString();
    QCoro::connect(launchForFill(
                       self, m_deps.workspace, path,
                       [self, placing](qint32 pid) {
                           if (!self)
                               return;
                           platform::RunningApplication app;
                           app.pid = pid;
                           if (self->m_deps.workspace)
                               if (const auto running = self->m_deps.workspace->application(pid))
                                   app = *running;
                           self->lookForWindow(pid, kLaunchedWindowAttempts, placing(app));
                       },
                       [self] {
                           if (self)
                               self->beep();
                       }),
                   this, [] {});
}

void WindowLayoutController::lookForWindow(qint32 pid, int attempts, std::function<void(WindowFrameEngine::Target)> body)
{
    if (!m_deps.engine || !m_deps.scheduler)
        return;
    m_deps.engine->whenWindowAppears(pid, attempts, *m_deps.scheduler, this,
                                     [body = std::move(body)](const WindowFrameEngine::Target& target) { body(target); });
}

void WindowLayoutController::placeFill(QPointer<WindowLayoutController> self, const WindowFrameEngine& engine,
                                       platform::Accessibility* accessibility, const WindowFrameEngine::Target& target,
                                       const platform::RunningApplication& app, WindowLayout layout, quint32 displayID,
                                       const QRectF& frame, const QRectF& primaryFrame)
{
    // On the engine's queue; the free half lies inside the visible frame already, so no bounds.
    const WindowFrameEngine::Placement placement = engine.move(target, frame, primaryFrame, true, std::nullopt);
    focusWindow(accessibility, target);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, target, app, layout, displayID, frame, placement] {
            if (!self)
                return;
            if (self->m_deps.workspace)
                self->m_deps.workspace->activate(app.pid, platform::ActivationOption::None);
            if (!placement.placed)
                return;
            if (target.windowID && target.frame)
                self->rememberOwnSize(*target.windowID, target.frame->size(), placement.takenSize.value_or(frame.size()));
            if (self->m_deps.recordLayout)
                self->m_deps.recordLayout(app, displayID, layout);
            Q_EMIT self->layoutApplied(app.pid, layout, true);
        },
        Qt::QueuedConnection);
}

} // namespace quaymark
