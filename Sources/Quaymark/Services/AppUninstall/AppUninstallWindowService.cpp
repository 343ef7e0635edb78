#include "Services/AppUninstall/AppUninstallWindowService.hpp"

#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorPlacement.hpp"
#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quaymark {

AppUninstallWindowService::AppUninstallWindowService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

AppUninstallWindowService::~AppUninstallWindowService()
{
    const QList<QPointer<QWidget>> windows = m_windowsByTargetID.values();
    m_windowsByTargetID.clear();
    m_contentsByTargetID.clear();
    // The service goes last with the drawer or the program: nobody is told, the drawer may be
    // half destroyed already.
    for (const QPointer<QWidget>& window : windows)
        if (window) {
            window->removeEventFilter(this);
            delete window.data();
        }
}

void AppUninstallWindowService::open(const AppUninstallTarget& target, const QImage& appIcon, const QRectF& drawerFrame,
                                     std::function<void()> onFinish)
{
    if (m_environment.setPresentationActive)
        m_environment.setPresentationActive(true);
    QWidget* window = this->window(target.id);
    if (!window) {
        window = makeWindow(target, appIcon, std::move(onFinish));
        m_windowsByTargetID.insert(target.id, window);
    } else {
        // Left open on an earlier page (a finished run's): the target starts over at its first.
        const QWidget* shown = content(target.id);
        if (!shown || !m_environment.isBusy || !m_environment.isBusy(shown))
            fill(window, target, appIcon, std::move(onFinish));
    }
    place(window, drawerFrame);
    bringToFront(window, drawerFrame.isEmpty());
}

QWidget* AppUninstallWindowService::makeWindow(const AppUninstallTarget& target, const QImage& appIcon, std::function<void()> onFinish)
{
    auto* window = new QuaymarkStandardPanel(contentSize);
    window->setObjectName(windowIdentifierPrefix + target.id);
    window->setAccessibleName(target.name);
    window->setMinimumSize(contentSize);
    window->setMaximumSize(contentSize);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    fill(window, target, appIcon, std::move(onFinish));
    window->installEventFilter(this);
    QuaymarkEveryDesktop::keep(window);
    return window;
}

void AppUninstallWindowService::fill(QWidget* window, const AppUninstallTarget& target, const QImage& appIcon,
                                     std::function<void()> onFinish)
{
    QLayout* layout = window->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The old content goes now: its scan stops with it.
        delete item->widget();
        delete item;
    }
    const QPointer<AppUninstallWindowService> service(this);
    QWidget* content = m_environment.makeContent
                           ? m_environment.makeContent(target, appIcon, std::move(onFinish),
                                                       [service, id = target.id] {
                                                           if (service)
                                                               service->close(id);
                                                       })
                           : nullptr;
    m_contentsByTargetID.insert(target.id, content);
    auto* background = new QuaymarkPopupSurface(content, window);
    layout->addWidget(background);
    // A window already shown shows its new content at once.
    if (window->isVisible())
        background->show();
}

QWidget* AppUninstallWindowService::window(const QString& targetID) const
{
    return m_windowsByTargetID.value(targetID).data();
}

QWidget* AppUninstallWindowService::frontWindow() const
{
    const auto held = [](const QWidget* window) { return window && window->isVisible() && isAtFrontLevel(window); };
    if (held(m_lastFront))
        return m_lastFront.data();
    for (const QPointer<QWidget>& window : m_windowsByTargetID)
        if (held(window))
            return window.data();
    return nullptr;
}

QWidget* AppUninstallWindowService::content(const QString& targetID) const
{
    return window(targetID) ? m_contentsByTargetID.value(targetID).data() : nullptr;
}

void AppUninstallWindowService::close(const QString& targetID)
{
    const QPointer<QWidget> window = m_windowsByTargetID.take(targetID);
    m_contentsByTargetID.remove(targetID);
    if (!window)
        return;
    window->removeEventFilter(this);
    window->close();
    window->deleteLater();
    if (m_windowsByTargetID.isEmpty() && m_environment.setPresentationActive)
        m_environment.setPresentationActive(false);
}

QList<QuaymarkDisplay> AppUninstallWindowService::displays() const
{
    return m_environment.displays ? m_environment.displays() : QuaymarkScreens::displays();
}

void AppUninstallWindowService::place(QWidget* window, const QRectF& drawerFrame)
{
    if (drawerFrame.isEmpty())
        return;
    const QRectF area = ApplicationSearchAliasEditorPlacement::visibleFrame(drawerFrame, displays(),
                                                                            QuaymarkWindowStyle::displayOf(window));
    const QRectF frame = ApplicationSearchAliasEditorPlacement::frame(QSizeF(window->size()), drawerFrame, area);
    if (QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::screenContaining(frame)))
        window->setScreen(screen);
    window->setGeometry(QuaymarkScreens::toTopLeft(frame).toRect());
}

void AppUninstallWindowService::bringToFront(QWidget* window, bool shouldCenter)
{
    setFrontLevel(window, true);
    m_lastFront = window;
    if (window->isMinimized())
        window->showNormal();
    if (shouldCenter) {
        const std::optional<QuaymarkDisplay> display =
            m_environment.interactionDisplay ? m_environment.interactionDisplay() : QuaymarkWindowStyle::interactionScreen();
        const QRectF frame(QuaymarkScreenSelection::centredOrigin(QSizeF(window->size()), display), QSizeF(window->size()));
        if (QScreen* screen = QuaymarkWindowStyle::qtScreen(display))
            window->setScreen(screen);
        window->setGeometry(QuaymarkScreens::toTopLeft(frame).toRect());
    }
    window->show();
    window->raise();
    window->activateWindow();
    // No control holds the keyboard at first.
    if (QWidget* focus = window->focusWidget(); focus && focus != window)
        focus->clearFocus();
    window->setFocus(Qt::OtherFocusReason);
}

bool AppUninstallWindowService::isAtFrontLevel(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void AppUninstallWindowService::setFrontLevel(QWidget* window, bool front)
{
    if (!window || isAtFrontLevel(window) == front)
        return;
    const bool shown = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, front);
    // Changing a flag takes the window down; it comes back where it was.
    if (shown) {
        window->setGeometry(geometry);
        window->show();
    }
}

void AppUninstallWindowService::lowerToNormalLevel(const QString& targetID)
{
    setFrontLevel(window(targetID), false);
}

void AppUninstallWindowService::forget(QWidget* window)
{
    bool removed = false;
    for (auto it = m_windowsByTargetID.begin(); it != m_windowsByTargetID.end();) {
        if (it.value() == window || !it.value()) {
            m_contentsByTargetID.remove(it.key());
            it = m_windowsByTargetID.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed && m_windowsByTargetID.isEmpty() && m_environment.setPresentationActive)
        m_environment.setPresentationActive(false);
}

bool AppUninstallWindowService::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && event->type() == QEvent::Close) {
        // Closed by another route than close(): the window goes with its entry.
        window->removeEventFilter(this);
        forget(window);
        window->deleteLater();
    } else if (window && event->type() == QEvent::WindowActivate) {
        setFrontLevel(window, true);
        m_lastFront = window;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
