#include "Services/Settings/SettingsWindowService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Panel/PanelPreviewReporter.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace quaymark {

namespace {

SettingsWindowService* g_sharedSettingsWindowService = nullptr;

} // namespace

// --- navigation ------------------------------------------------------------------------------

SettingsNavigationState::SettingsNavigationState(QObject* parent) : QObject(parent) {}

void SettingsNavigationState::setSelectedCategory(SettingsCategory category)
{
    if (m_selectedCategory == category)
        return;
    m_selectedCategory = category;
    Q_EMIT selectedCategoryChanged(category);
}

// --- window ----------------------------------------------------------------------------------

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(SettingsWindowService::windowIdentifier);
    setWindowTitle(QuaymarkL10n::string("settings.window.title", "Quaymark Settings"));
    setMinimumSize(SettingsWindowService::minimumSize);
    resize(SettingsWindowService::contentSize);
}

namespace {

// Control-W alone (the desktop's Command-W): Shift, Alt, Meta held with it leave it to the content.
bool isCloseShortcut(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::ControlModifier && key.key() == Qt::Key_W;
}

} // namespace

bool SettingsPanel::event(QEvent* event)
{
    // Claimed before any shortcut of the content sees it.
    if (event->type() == QEvent::ShortcutOverride && isCloseShortcut(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void SettingsPanel::keyPressEvent(QKeyEvent* event)
{
    if (isCloseShortcut(*event)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- service ---------------------------------------------------------------------------------

SettingsWindowService::SettingsWindowService(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

SettingsWindowService::~SettingsWindowService()
{
    if (g_sharedSettingsWindowService == this)
        g_sharedSettingsWindowService = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

SettingsWindowService* SettingsWindowService::shared()
{
    return g_sharedSettingsWindowService;
}

void SettingsWindowService::installShared(SettingsWindowService* service)
{
    g_sharedSettingsWindowService = service;
}

void SettingsWindowService::log(const QString& message) const
{
    if (m_environment.log)
        m_environment.log(message);
    else
        QuaymarkDiagnostics::info(message);
}

std::optional<QuaymarkDisplay> SettingsWindowService::chooseScreen(const std::optional<QuaymarkWindowPresentationContext>& context) const
{
    // A given context decides while any screen exists: its display, else the primary one.
    if (context) {
        std::optional<QuaymarkDisplay> screen;
        if (context->displayID)
            screen = m_environment.screenWithID ? m_environment.screenWithID(*context->displayID)
                                                : QuaymarkWindowStyle::screen(context->displayID);
        if (!screen)
            screen = m_environment.primaryScreen ? m_environment.primaryScreen() : QuaymarkWindowStyle::primaryScreen();
        if (screen)
            return screen;
    }
    if (auto recent = m_environment.recentEventScreen ? m_environment.recentEventScreen()
                                                      : QuaymarkWindowStyle::recentEventScreen(kRecentEventMaximumAge))
        return recent;
    if (m_window) {
        if (auto own = QuaymarkWindowStyle::displayOf(m_window))
            return own;
    }
    return m_environment.interactionScreen ? m_environment.interactionScreen() : QuaymarkWindowStyle::interactionScreen();
}

void SettingsWindowService::open(std::optional<SettingsCategory> category,
                                 std::optional<QuaymarkWindowPresentationContext> presentationContext)
{
    log(QStringLiteral("Settings window opened"));
    if (category)
        m_navigation.setSelectedCategory(*category);
    const std::optional<QuaymarkDisplay> screen = chooseScreen(presentationContext);
    m_lastScreen = screen;
    Q_EMIT opened();

    if (m_window) {
        if (m_environment.setSettingsPreviewActive)
            m_environment.setSettingsPreviewActive(true, screen);
        bringToFront(m_window, screen);
        return;
    }

    createWindow();
    if (m_environment.registerSettingsHotKey)
        m_environment.registerSettingsHotKey();
    if (m_environment.setSettingsPreviewActive)
        m_environment.setSettingsPreviewActive(true, screen);
    bringToFront(m_window, screen);
    restoreFrontAfterPreview(m_window);
}

void SettingsWindowService::createWindow()
{
    auto* window = new SettingsPanel();
    auto* background = new QWidget(window);
    background->setObjectName(QStringLiteral("SettingsWindowContent"));
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The pages bring their own title bar; the plain page gets one here.
    QWidget* content = m_environment.makeContent ? m_environment.makeContent(m_navigation) : nullptr;
    if (!content) {
        auto* titleBar = new SettingsWindowTitleBar(background);
        titleBar->setCloseAction([window] { window->close(); });
        column->addWidget(titleBar);
        content = makeSettingsCategoryPlaceholderPage(m_navigation);
    }
    content->setParent(background);
    column->addWidget(content, 1);
    m_content = content;

    auto* frame = new QVBoxLayout(window);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new QuaymarkStandardWindowBackground(background, window));
    window->resize(contentSize);
    window->installEventFilter(this);
    m_window = window;
    // The sink holds the environment's function, not the service.
    delete m_previewReporter.data();
    m_previewReporter = new PanelPreviewReporter(window, m_environment.setSettingsPreviewActive, this);
}

void SettingsWindowService::bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen)
{
    if (!window)
        return;
    if (screen) {
        // Centred on the screen, its size kept.
        QuaymarkWindowStyle::bringToFront(window, screen);
    } else {
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
    if (QWidget* focus = window->focusWidget())
        focus->clearFocus();
}

void SettingsWindowService::restoreFrontAfterPreview(QWidget* window)
{
    // The main panel shown for the settings preview may have come in front meanwhile.
    QPointer<SettingsWindowService> service(this);
    QPointer<QWidget> held(window);
    QTimer::singleShot(kRefrontDelayMilliseconds, this, [service, held] {
        if (!service || !held || service->m_window != held || !held->isVisible())
            return;
        if (held->isMinimized())
            held->showNormal();
        held->raise();
        held->activateWindow();
        if (QWidget* focus = held->focusWidget())
            focus->clearFocus();
    });
}

void SettingsWindowService::openFromApplicationDrawer()
{
    const QRectF frame = m_environment.applicationDrawerFrame ? m_environment.applicationDrawerFrame().value_or(QRectF()) : QRectF();
    std::optional<QuaymarkDisplay> screen;
    if (!frame.isEmpty())
        screen = m_environment.screenContaining ? m_environment.screenContaining(frame) : QuaymarkWindowStyle::screenContaining(frame);
    if (!screen)
        screen = m_environment.interactionScreen ? m_environment.interactionScreen() : QuaymarkWindowStyle::interactionScreen();
    const QuaymarkWindowPresentationContext context = QuaymarkWindowPresentationContext::of(screen);
    // The main panel stays shown while the drawer goes.
    if (m_environment.setSettingsPreviewActive)
        m_environment.setSettingsPreviewActive(true, screen);
    if (m_environment.hideApplicationDrawer)
        m_environment.hideApplicationDrawer();
    open(std::nullopt, context);
}

void SettingsWindowService::windowWillClose(QWidget* window)
{
    if (!window || window != m_window)
        return;
    m_window->removeEventFilter(this);
    m_window = nullptr;
    m_content = nullptr;
    delete m_previewReporter.data();
    m_navigation.setSelectedCategory(SettingsCategory::general);
    if (m_environment.cancelPendingPermissionFlow)
        m_environment.cancelPendingPermissionFlow();
    if (m_environment.unregisterSettingsHotKey)
        m_environment.unregisterSettingsHotKey();
    if (m_environment.setSettingsPreviewActive)
        m_environment.setSettingsPreviewActive(false, std::nullopt);
    log(QStringLiteral("Settings window closed"));
}

bool SettingsWindowService::eventFilter(QObject* watched, QEvent* event)
{
    // The panel never refuses a close, so its close event is the window closing.
    if (watched == m_window.data() && event->type() == QEvent::Close)
        windowWillClose(m_window.data());
    return QObject::eventFilter(watched, event);
}

QWidget* makeSettingsCategoryPlaceholderPage(SettingsNavigationState& navigation)
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("SettingsCategoryPlaceholderPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(settingsCategoryTitle(navigation.selectedCategory()), page);
    title->setObjectName(QStringLiteral("SettingsCategoryTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(22);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addStretch(1);
    QObject::connect(&navigation, &SettingsNavigationState::selectedCategoryChanged, title,
                     [title](SettingsCategory category) { title->setText(settingsCategoryTitle(category)); });
    return page;
}

} // namespace quaymark
