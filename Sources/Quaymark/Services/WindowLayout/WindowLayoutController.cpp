#include "Services/WindowLayout/WindowLayoutController.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/HotKeys.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/WindowLayout/WindowLayoutGeometry.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QMouseEvent>
#include <QWidget>

namespace quaymark {

namespace {

const QString kShortcutName = QStringLiteral("windowLayout");

WindowLayoutController* g_sharedWindowLayoutController = nullptr;

bool isWindowLayoutPanel(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    return isWindowLayoutPanelWindow(widget->window());
}

} // namespace

WindowLayoutController::WindowLayoutController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (!g_sharedWindowLayoutController)
        g_sharedWindowLayoutController = this;
}

WindowLayoutController::~WindowLayoutController()
{
    removeEventMonitors();
    stopTicker();
    if (g_sharedWindowLayoutController == this)
        g_sharedWindowLayoutController = nullptr;
}

WindowLayoutController* WindowLayoutController::shared()
{
    return g_sharedWindowLayoutController;
}

void WindowLayoutController::start()
{
    if (m_didStart)
        return;
    m_didStart = true;
    const QPointer<WindowLayoutController> self(this);
    m_model.onPick = [self](quint32 displayID, WindowLayout layout) {
        if (self)
            self->apply(layout, displayID);
    };
    m_model.onToggleKeepsSize = [self] {
        if (self)
            self->toggleKeepsSize();
    };
    m_model.onRestoreSize = [self] {
        if (self)
            self->restoreSize();
    };
    m_model.onOpenSettings = [self] {
        if (!self)
            return;
        self->dismiss();
        if (self->m_deps.openSettings)
            self->m_deps.openSettings();
    };
    if (m_deps.hotKeys)
        m_deps.hotKeys->setKeyDownAction(kShortcutName, this, [self] {
            if (!self || !self->m_enabled)
                return;
            const bool paletteShown = self->m_deps.palette && self->m_deps.palette->isVisible();
            const bool assistShown = self->m_deps.assist && self->m_deps.assist->mode() != WindowLayoutAssistMode::hidden;
            if (paletteShown || assistShown)
                self->dismiss();
            else
                self->show();
        });
    applySettings();
}

void WindowLayoutController::applySettings()
{
    const auto [enabled, remembers, shortcutData] =
        m_deps.configuration ? m_deps.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
            return std::tuple{c.windowLayoutEnabled, c.windowLayoutRemembersPositions, c.windowLayoutShortcutData};
        })
                             : std::tuple{false, false, std::optional<QByteArray>()};
    m_enabled = enabled;
    bool remembering = remembers;
    if (enabled) {
        // The recorded combination is taken again (a disabled feature holds no key).
        if (m_deps.hotKeys && shortcutData)
            m_deps.hotKeys->setShortcut(kShortcutName, platform::HotKeyShortcut::fromStoredData(*shortcutData));
    } else {
        if (m_deps.hotKeys)
            m_deps.hotKeys->setShortcut(kShortcutName, std::nullopt);
        dismiss();
        remembering = false;
    }
    if (m_deps.setMemoryEnabled)
        m_deps.setMemoryEnabled(remembering);
}

void WindowLayoutController::show()
{
    if (m_deps.accessibility && !m_deps.accessibility->isProcessTrusted()) {
        if (!m_deps.permissionFlow)
            return beep();
        PermissionActionRequest request;
        request.featureName =
            QuaymarkL10n::string(QStringLiteral("settings.category.windowManagement"), QStringLiteral("Window Management"));
        request.permissions = {QuaymarkPermission::accessibility()};
        request.resumePolicy = PermissionResumePolicy::automaticOnce;
        if (m_deps.displays && m_deps.scheduler)
            request.presentationContext = QuaymarkWindowPresentationContext::of(
                QuaymarkScreenSelection::interaction(*m_deps.displays, m_deps.scheduler->clock().monotonic()));
        const QPointer<WindowLayoutController> self(this);
        request.action = [self] {
            if (self)
                self->show();
        };
        m_deps.permissionFlow->setPendingRequest(std::move(request));
        m_deps.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
        return;
    }
    const std::optional<platform::RunningApplication> front =
        m_deps.workspace ? m_deps.workspace->frontmostApplication() : std::nullopt;
    if (!front)
        return beep();
    if (front->pid == ownPid()) {
        QWidget* window = ownWindowToArrange();
        if (!window)
            return beep();
        ++m_generation;
        m_ownWindow = window;
        m_target.reset();
        const QRectF frame = WindowLayoutGeometry::ownWindowFrame(*window, primaryDisplay());
        presentPalette(*front, frame.size(),
                       restorableSize(WindowLayoutGeometry::ownWindowNumber(*window), frame.size()).has_value());
        return;
    }
    if (!m_deps.engine)
        return beep();
    const qint64 generation = ++m_generation;
    const WindowFrameEngine engine = *m_deps.engine;
    const platform::RunningApplication app = *front;
    const QPointer<WindowLayoutController> self(this);
    runOnEngine([self, engine, app, generation] {
        std::optional<WindowFrameEngine::Target> found = engine.target(app.pid);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found = std::move(found), app, generation] {
                if (self)
                    self->present(found, app, generation);
            },
            Qt::QueuedConnection);
    });
}

void WindowLayoutController::present(std::optional<WindowFrameEngine::Target> target, const platform::RunningApplication& app,
                                     qint64 generation)
{
    if (generation != m_generation)
        return;
    if (!target)
        return beep();
    m_target = std::move(target);
    m_ownWindow.clear();
    std::optional<QSizeF> size;
    if (m_target->frame)
        size = m_target->frame->size();
    presentPalette(app, size, restorableSize(*m_target).has_value());
}

void WindowLayoutController::presentPalette(const platform::RunningApplication& app, std::optional<QSizeF> windowSize,
                                            bool canRestoreSize)
{
    m_targetApp = app;
    const auto [keepsSize, showsQuarters] =
        m_deps.configuration ? m_deps.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
            return std::pair{c.windowLayoutKeepsSize, c.windowLayoutShowsQuarters};
        })
                             : std::pair{false, false};
    m_model.setAppName(app.name);
    m_model.setAppIcon(app.icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(app.icon)));
    m_model.setHover(std::nullopt);
    m_model.setKeepsSize(keepsSize);
    m_model.setWindowSize(windowSize);
    m_model.setCanRestoreSize(canRestoreSize);
    std::optional<quint32> pointerDisplay;
    if (m_deps.displays)
        if (const auto screen = QuaymarkScreenSelection::containing(m_deps.displays->displays(), pointer()))
            pointerDisplay = screen->id;
    m_model.setCurrentDisplayID(pointerDisplay);
    if (m_deps.palette)
        m_deps.palette->show(showsQuarters);
    installEventMonitors(app.pid);
    startTicker();
}

void WindowLayoutController::apply(WindowLayout layout, quint32 displayID)
{
    if (m_ownWindow) {
        applyToOwnWindow(m_ownWindow, layout, displayID);
        return;
    }
    const std::optional<platform::Display> screen = display(displayID);
    const std::optional<platform::Display> primary = primaryDisplay();
    if (!m_target || !m_targetApp || !screen || !primary || !m_deps.engine) {
        dismiss();
        return;
    }
    const QRectF primaryFrame = primary->frame;
    const QRectF visible = screen->visibleFrame;
    const WindowFrameEngine::Target target = *m_target;
    const platform::RunningApplication app = *m_targetApp;
    const bool keepsSize = m_model.keepsSize() && target.frame.has_value();
    QRectF rect;
    std::optional<WindowLayout> other;
    if (keepsSize) {
        rect = WindowLayoutGeometry::alignedFrame(layout, target.frame->size(), visible);
    } else {
        rect = WindowLayoutGeometry::frame(layout, visible);
        other = otherHalf(layout);
    }
    const qint32 own = ownPid();
    dismiss();
    const qint64 generation = m_generation;
    const WindowFrameEngine engine = *m_deps.engine;
    const QPointer<WindowLayoutController> self(this);
    const std::shared_ptr<platform::Accessibility> accessibility = m_deps.accessibility;
    runOnEngine([self, engine, accessibility, target, rect, primaryFrame, keepsSize, visible, other, own, app, displayID, layout,
                 generation] {
        const WindowFrameEngine::Placement placement = engine.move(target, rect, primaryFrame, !keepsSize, visible);
        const bool moved = placement.placed;
        focusWindow(accessibility.get(), target);
        QList<qint32> recent;
        if (moved && other)
            recent = engine.recentAppPIDs({target.pid, own}, kRecentAppLimit);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, target, keepsSize, rect, placement, app, displayID, layout, moved, other, recent, visible, primaryFrame,
             generation] {
                if (!self)
                    return;
                if (self->m_deps.workspace)
                    self->m_deps.workspace->activate(app.pid, platform::ActivationOption::None);
                // The size to restore stays the one from before the layout; the size the window took
                // is what the next look finds.
                if (moved && !keepsSize && target.windowID && target.frame)
                    self->rememberOwnSize(*target.windowID, target.frame->size(), placement.takenSize.value_or(rect.size()));
                // Only a window that reached its layout is remembered in it and offered a neighbour.
                if (moved) {
                    if (self->m_deps.recordLayout)
                        self->m_deps.recordLayout(app, displayID, layout);
                    if (other)
                        self->offerAssist(recent, app.pid, *other, displayID, visible, primaryFrame, generation);
                }
                Q_EMIT self->layoutApplied(app.pid, layout, moved);
            },
            Qt::QueuedConnection);
    });
}

void WindowLayoutController::toggleKeepsSize()
{
    const bool keeps = !m_model.keepsSize();
    m_model.setKeepsSize(keeps);
    if (m_deps.configuration)
        m_deps.configuration->updateConfiguration([keeps](QuaymarkConfiguration& c) { c.windowLayoutKeepsSize = keeps; });
}

void WindowLayoutController::dismiss()
{
    ++m_generation;
    if (m_deps.palette)
        m_deps.palette->hide();
    if (m_deps.assist)
        m_deps.assist->hide();
    stopTicker();
    removeEventMonitors();
    m_target.reset();
    m_targetApp.reset();
    m_ownWindow.clear();
    m_model.setHover(std::nullopt);
}

void WindowLayoutController::installEventMonitors(qint32 keepingActivePID)
{
    if (m_monitorsInstalled)
        return;
    m_monitorsInstalled = true;
    m_keptPID = keepingActivePID;
    const quint64 mask = platform::eventMask(platform::GlobalEventType::LeftMouseDown)
                         | platform::eventMask(platform::GlobalEventType::RightMouseDown)
                         | platform::eventMask(platform::GlobalEventType::KeyDown);
    const QPointer<WindowLayoutController> self(this);
    for (const auto& monitor : m_deps.globalMonitors) {
        if (!monitor)
            continue;
        const auto token = monitor->addGlobalMonitor(mask, [self](const platform::GlobalEvent& event) {
            if (!self)
                return;
            if (event.type == platform::GlobalEventType::KeyDown && event.keyCode != kEscapeKeyCode)
                return;
            // A press over the palette or the assist is theirs (the window system reports presses
            // in the program's own windows here too).
            if (event.type != platform::GlobalEventType::KeyDown && self->isOverOwnPanels(self->pointer()))
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        self->dismiss();
                },
                Qt::QueuedConnection);
        });
        if (token)
            m_globalTokens.emplace_back(monitor.get(), *token);
    }
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (m_deps.workspace)
        m_activationObserver = connect(m_deps.workspace.get(), &platform::Workspace::applicationActivated, this,
                                       [this](const platform::RunningApplication& app) {
                                           // The program itself becomes active when the fill list
                                           // takes the keyboard; its own windows' presses are the
                                           // local filter's.
                                           if (app.pid != m_keptPID && app.pid != ownPid())
                                               dismiss();
                                       });
}

void WindowLayoutController::removeEventMonitors()
{
    for (const auto& [monitor, token] : m_globalTokens)
        monitor->removeMonitor(token);
    m_globalTokens.clear();
    if (m_monitorsInstalled)
        if (auto* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    m_monitorsInstalled = false;
    if (m_activationObserver)
        disconnect(m_activationObserver);
    m_activationObserver = {};
}

bool WindowLayoutController::eventFilter(QObject* watched, QEvent* event)
{
    const auto dismissLater = [this] {
        QMetaObject::invokeMethod(
            this, [self = QPointer(this)] {
                if (self)
                    self->dismiss();
            },
            Qt::QueuedConnection);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            break;
        if (qobject_cast<QWidget*>(watched) && !isWindowLayoutPanel(watched))
            dismissLater();
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && qobject_cast<QWidget*>(watched)) {
            dismissLater();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowLayoutController::startTicker()
{
    if (m_ticker || !m_deps.scheduler)
        return;
    m_lastMouse.reset();
    m_ticker = m_deps.scheduler->every(kTickInterval, this, [this] { tick(); });
}

void WindowLayoutController::stopTicker()
{
    if (m_ticker && m_deps.scheduler)
        m_deps.scheduler->cancel(m_ticker);
    m_ticker = 0;
    m_lastHoverDisplayID.reset();
}

void WindowLayoutController::tick()
{
    const QPointF m = pointer();
    const bool paletteShown = m_deps.palette && m_deps.palette->isVisible();
    if (paletteShown && (!m_lastMouse || *m_lastMouse != m)) {
        if (const auto hit = m_deps.palette->hit(m)) {
            m_model.pointerMoved(hit->point, hit->displayID);
            m_lastHoverDisplayID = hit->displayID;
        } else if (m_lastHoverDisplayID) {
            m_model.pointerMoved(std::nullopt, *m_lastHoverDisplayID);
            m_lastHoverDisplayID.reset();
        }
    }
    m_lastMouse = m;
    const bool pill = m_deps.assist && m_deps.assist->mode() == WindowLayoutAssistMode::pill;
    if (pill && m_deps.scheduler) {
        const Duration now = m_deps.scheduler->clock().monotonic();
        if (m_deps.assist->pillContains(m)) {
            m_deps.assist->setDeadline(now + kPillCountdown);
        } else if (now >= m_deps.assist->deadline()) {
            dismiss();
            return;
        }
    }
    if (!paletteShown && !pill)
        stopTicker();
}

std::optional<WindowLayout> WindowLayoutController::otherHalf(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::leftHalf:
        return WindowLayout::rightHalf;
    case WindowLayout::rightHalf:
        return WindowLayout::leftHalf;
    case WindowLayout::topHalf:
        return WindowLayout::bottomHalf;
    case WindowLayout::bottomHalf:
        return WindowLayout::topHalf;
    default:
        return std::nullopt;
    }
}

void WindowLayoutController::runOnEngine(std::function<void()> work)
{
    if (m_deps.runOnEngineQueue)
        m_deps.runOnEngineQueue(std::move(work));
    else
        WindowFrameEngine::queue().async(std::move(work));
}

void WindowLayoutController::beep()
{
    if (m_deps.beep)
        m_deps.beep();
    else
        QApplication::beep();
}

std::optional<platform::Display> WindowLayoutController::display(quint32 displayID) const
{
    if (!m_deps.displays)
        return std::nullopt;
    return QuaymarkScreenSelection::byID(m_deps.displays->displays(), displayID);
}

std::optional<platform::Display> WindowLayoutController::primaryDisplay() const
{
    return m_deps.displays ? m_deps.displays->primaryDisplay() : std::nullopt;
}

QPointF WindowLayoutController::pointer() const
{
    return m_deps.displays ? m_deps.displays->pointerLocation() : QPointF();
}

qint32 WindowLayoutController::ownPid() const
{
    return m_deps.ownPid ? m_deps.ownPid : qint32(QCoreApplication::applicationPid());
}

void WindowLayoutController::focusWindow(platform::Accessibility* accessibility, const WindowFrameEngine::Target& target)
{
    if (!accessibility)
        return;
    // Each may fail; the move decided the outcome.
    (void)accessibility->setAttribute(target.window, QStringLiteral("AXMain"), true);
    (void)accessibility->setAttribute(target.appElement, QStringLiteral("AXFocusedWindow"), target.window);
    (void)accessibility->performAction(target.window, QStringLiteral("AXRaise"));
}

bool WindowLayoutController::isOverOwnPanels(const QPointF& point) const
{
    if (m_deps.palette && m_deps.palette->isVisible() && m_deps.palette->hit(point))
        return true;
    return m_deps.assist && m_deps.assist->mode() != WindowLayoutAssistMode::hidden && m_deps.assist->contains(point);
}

} // namespace quaymark
