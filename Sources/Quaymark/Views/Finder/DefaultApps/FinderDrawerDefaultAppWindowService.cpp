#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quaymark {

namespace default_app_window_detail {
FinderDrawerDefaultAppWindowService* sharedService = nullptr;
} // namespace default_app_window_detail

FinderDrawerDefaultAppPanel::FinderDrawerDefaultAppPanel(const QSize& contentSize) : QuaymarkStandardPanel(contentSize)
{
    setWindowTitle(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.window.title"), QStringLiteral("Default Apps")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

FinderDrawerDefaultAppWindowService::FinderDrawerDefaultAppWindowService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

FinderDrawerDefaultAppWindowService::~FinderDrawerDefaultAppWindowService()
{
    if (default_app_window_detail::sharedService == this)
        default_app_window_detail::sharedService = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

FinderDrawerDefaultAppWindowService* FinderDrawerDefaultAppWindowService::shared()
{
    return default_app_window_detail::sharedService;
}

void FinderDrawerDefaultAppWindowService::installShared(FinderDrawerDefaultAppWindowService* service)
{
    default_app_window_detail::sharedService = service;
}

FinderDrawerDefaultAppEditorView* FinderDrawerDefaultAppWindowService::editorView() const
{
    return m_editor;
}

void FinderDrawerDefaultAppWindowService::open(double panelFontSize)
{
    openEditor(std::nullopt, panelFontSize, [](std::optional<QString>) {});
}

void FinderDrawerDefaultAppWindowService::openEditor(std::optional<FinderDrawerPreviewItem> item, double panelFontSize,
                                                     std::function<void(std::optional<QString>)> onDone)
{
    const std::optional<QuaymarkDisplay> screen = QuaymarkWindowStyle::interactionScreen();
    const bool protects = item.has_value();
    auto dependencies = m_environment.dependencies ? m_environment.dependencies() : FinderDrawerDefaultAppEditorState::Dependencies{};
    auto* state = new FinderDrawerDefaultAppEditorState(std::move(item), panelFontSize, std::move(onDone), std::move(dependencies));
    QPointer<FinderDrawerDefaultAppWindowService> self(this);
    auto* editor = new FinderDrawerDefaultAppEditorView(state, [self] {
        if (self)
            self->close();
    });
    state->setParent(editor);
    if (!m_window) {
        m_window = new FinderDrawerDefaultAppPanel(contentSize);
        QuaymarkEveryDesktop::keep(m_window);
        m_window->installEventFilter(this);
    }
    // A new editor each time: the old one and its unsaved picks go.
    if (m_editor)
        m_editor->deleteLater();
    m_editor = editor;
    m_window->layout()->addWidget(editor);
    setProtection(protects);

    m_window->resize(contentSize);
    QuaymarkWindowStyle::keepInFrontOf(m_window, m_environment.owner ? m_environment.owner() : nullptr);
    bringToFront(m_window, screen);
    editor->appeared();
}

void FinderDrawerDefaultAppWindowService::bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen)
{
    // The window itself holds the keyboard, no control inside it.
    QuaymarkWindowStyle::bringToFront(window, screen, true);
}

void FinderDrawerDefaultAppWindowService::close()
{
    if (!m_window)
        return;
    QPointer<FinderDrawerDefaultAppPanel> window = std::exchange(m_window, nullptr);
    window->removeEventFilter(this);
    window->close();
    window->deleteLater();
    m_editor = nullptr;
    setProtection(false);
}

bool FinderDrawerDefaultAppWindowService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Close || event->type() == QEvent::Destroy))
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void FinderDrawerDefaultAppWindowService::windowWillClose()
{
    // Closed by other means (the window system): forget it and release the drawer.
    if (QPointer<FinderDrawerDefaultAppPanel> window = std::exchange(m_window, nullptr)) {
        window->removeEventFilter(this);
        window->deleteLater();
    }
    m_editor = nullptr;
    setProtection(false);
}

void FinderDrawerDefaultAppWindowService::setProtection(bool protects)
{
    if (protects == m_protectsFinderDrawer)
        return;
    m_protectsFinderDrawer = protects;
    if (m_environment.setExternalWindowPresentationActive)
        m_environment.setExternalWindowPresentationActive(protects);
}

} // namespace quaymark
