#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QScreen>

namespace quaymark {

namespace {

FinderDrawerTagEditorWindowService* g_sharedTagEditorService = nullptr;

} // namespace

FinderDrawerTagEditorWindowService::FinderDrawerTagEditorWindowService(Environment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_slot(QStringLiteral("FinderDrawerTagEditorPanel"), [this] {
          m_content = nullptr;
          setExternalWindowActive(false);
      })
{
}

FinderDrawerTagEditorWindowService::~FinderDrawerTagEditorWindowService()
{
    if (g_sharedTagEditorService == this)
        g_sharedTagEditorService = nullptr;
    setExternalWindowActive(false);
}

FinderDrawerTagEditorWindowService* FinderDrawerTagEditorWindowService::shared()
{
    return g_sharedTagEditorService;
}

void FinderDrawerTagEditorWindowService::setShared(FinderDrawerTagEditorWindowService* service)
{
    g_sharedTagEditorService = service;
}

QWidget* FinderDrawerTagEditorWindowService::window() const
{
    return m_slot.window();
}

void FinderDrawerTagEditorWindowService::openCreate(const QList<FinderDrawerTagColorChoice>& colors, int defaultLabelNumber,
                                                    std::function<void(const QString&, int)> onCreate)
{
    open(FinderDrawerTagEditorMode::create, colors, {}, defaultLabelNumber, {std::move(onCreate), {}, {}});
}

void FinderDrawerTagEditorWindowService::openManage(const QList<FinderDrawerTagColorChoice>& colors,
                                                    const QList<FinderDrawerTagEditorTag>& tags,
                                                    std::function<void(const QString&)> onDelete)
{
    const int first = colors.isEmpty() ? 1 : colors.first().labelNumber;
    open(FinderDrawerTagEditorMode::manage, colors, tags, first, {{}, std::move(onDelete), {}});
}

std::optional<QuaymarkDisplay> FinderDrawerTagEditorWindowService::targetScreen() const
{
    if (m_environment.screen)
        return m_environment.screen();
    if (auto recent = QuaymarkWindowStyle::recentEventScreen(QuaymarkScreenSelection::kRecentEventMaximumAge))
        return recent;
    const std::optional<QRectF> drawer = m_environment.drawerFrame ? m_environment.drawerFrame() : std::nullopt;
    if (auto containing = QuaymarkWindowStyle::screenContaining(drawer.value_or(QRectF())))
        return containing;
    return QuaymarkWindowStyle::interactionScreen(nullptr);
}

QRect FinderDrawerTagEditorWindowService::centredFrame(const QSize& size, const std::optional<QuaymarkDisplay>& display)
{
    const QSizeF sizeF(size);
    return QuaymarkScreens::toTopLeft(QRectF(QuaymarkScreenSelection::centredOrigin(sizeF, display), sizeF)).toRect();
}

void FinderDrawerTagEditorWindowService::open(FinderDrawerTagEditorMode mode, const QList<FinderDrawerTagColorChoice>& colors,
                                              const QList<FinderDrawerTagEditorTag>& tags, int defaultLabelNumber,
                                              FinderDrawerTagEditorWindow::Callbacks callbacks)
{
    const std::optional<QuaymarkDisplay> screen = targetScreen();
    if (m_environment.activate)
        m_environment.activate();
    setExternalWindowActive(true);

    callbacks.onClose = [service = QPointer<FinderDrawerTagEditorWindowService>(this)] {
        if (service)
            service->closeFromContent();
    };
    const QSize size = mode == FinderDrawerTagEditorMode::create ? kCreateSize : kManageSize;
    auto* content = new FinderDrawerTagEditorWindow(mode, colors, std::move(callbacks), defaultLabelNumber, tags);

    m_content = content;
    bringToFront(m_slot.fill(content, size), screen);
}

void FinderDrawerTagEditorWindowService::bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& display)
{
    QuaymarkWindowStyle::bringToFront(window, display);
}

void FinderDrawerTagEditorWindowService::closeFromContent()
{
    m_content = nullptr;
    m_slot.close();
    setExternalWindowActive(false);
}

void FinderDrawerTagEditorWindowService::setExternalWindowActive(bool active)
{
    if (m_externalWindowActive == active)
        return;
    m_externalWindowActive = active;
    if (m_environment.setExternalWindowPresentationActive)
        m_environment.setExternalWindowPresentationActive(active);
}

} // namespace quaymark
