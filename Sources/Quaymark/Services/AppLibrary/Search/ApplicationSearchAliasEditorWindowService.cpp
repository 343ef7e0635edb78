#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"

#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorPlacement.hpp"

namespace quaymark {

ApplicationSearchAliasEditorWindowService::ApplicationSearchAliasEditorWindowService(Environment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_slot(QStringLiteral("ApplicationSearchAliasEditorPanel"), [this] { setEditorActive(false); })
{
}

ApplicationSearchAliasEditorWindowService::~ApplicationSearchAliasEditorWindowService()
{
    if (s_shared == this)
        s_shared = nullptr;
    // The slot deletes a window still shown.
    if (m_slot.window())
        setEditorActive(false);
}

void ApplicationSearchAliasEditorWindowService::open(const QString& appName, const QString& currentAlias,
                                                     const QRectF& drawerFrame, std::function<void(const QString&)> onSave)
{
    if (m_environment.activate)
        m_environment.activate();
    setEditorActive(true);

    const QPointer<ApplicationSearchAliasEditorWindowService> service(this);
    auto* content = new ApplicationSearchAliasEditorWindow(
        appName, currentAlias,
        [service] {
            if (service)
                service->close();
        },
        [service, onSave = std::move(onSave)](const QString& text) {
            if (onSave)
                onSave(text);
            if (service)
                service->close();
        });
    // The earlier content goes, and its onSave with it, uncalled.
    m_content = content;
    QuaymarkStandardPanel* window = m_slot.fill(content, kContentSize);

    const QRectF frame = ApplicationSearchAliasEditorPlacement::frame(QSizeF(kContentSize), drawerFrame, visibleFrame(drawerFrame));
    if (QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::screenContaining(frame)))
        window->setScreen(screen);
    window->setGeometry(QuaymarkScreens::toTopLeft(frame).toRect());
    // Both float; only belonging to the drawer keeps the editor above it when the drawer is raised.
    QuaymarkWindowStyle::keepInFrontOf(window, m_environment.owner ? m_environment.owner() : nullptr);
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    content->setFocus(Qt::OtherFocusReason);
}

QRectF ApplicationSearchAliasEditorWindowService::visibleFrame(const QRectF& drawerFrame) const
{
    const QList<QuaymarkDisplay> displays = m_environment.displays ? m_environment.displays() : QuaymarkScreens::displays();
    const std::optional<QuaymarkDisplay> own = m_slot.window() ? QuaymarkWindowStyle::displayOf(m_slot.window()) : std::nullopt;
    return ApplicationSearchAliasEditorPlacement::visibleFrame(drawerFrame, displays, own);
}

void ApplicationSearchAliasEditorWindowService::close()
{
    m_content = nullptr;
    m_slot.close();
    setEditorActive(false);
}

void ApplicationSearchAliasEditorWindowService::setEditorActive(bool active)
{
    if (m_environment.setSearchAliasEditorActive)
        m_environment.setSearchAliasEditorActive(active);
}

} // namespace quaymark
