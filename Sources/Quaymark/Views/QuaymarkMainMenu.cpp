#include "Views/QuaymarkMainMenu.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Widgets/InstalledPages.hpp"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPalette>

namespace quaymark {

QuaymarkMainMenu& QuaymarkMainMenu::shared()
{
    static QuaymarkMainMenu* menu = new QuaymarkMainMenu(); // kept for the life of the process
    return *menu;
}

void QuaymarkMainMenu::configure(Environment environment)
{
    m_environment = std::move(environment);
}

QAction* QuaymarkMainMenu::addItem(QMenu* menu, const QString& name, const QString& title, const QString& symbol,
                                   void (QuaymarkMainMenu::*action)())
{
    auto* item = menu->addAction(title);
    item->setObjectName(name);
    const QColor color = menu->palette().color(QPalette::WindowText);
    if (QuaymarkIcons::image(symbol, 16))
        item->setIcon(QuaymarkIcons::icon(symbol, 16, color));
    item->setIconText(title);
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
    connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
    return item;
}

QMenu* QuaymarkMainMenu::make(bool forPanel)
{
    auto* menu = new QMenu();
    menu->setObjectName(forPanel ? QStringLiteral("panelMenu") : QStringLiteral("statusItemMenu"));
    const AppState* state = m_environment.state.data();
    const PanelController* panel = m_environment.panel.data();
    const PanelDisplayPosition position = state ? state->settings().displayPosition : PanelDisplayPosition::side;
    QList<QAction*> marked;

    if (forPanel) {
        auto* shortcut = addItem(menu, QStringLiteral("newShortcut"), QuaymarkL10n::string("shortcut.new", "New Shortcut"),
                                 QStringLiteral("plus"), &QuaymarkMainMenu::newShortcut);
        shortcut->setEnabled(bool(m_environment.commands.newShortcut));
        if (m_environment.commands.showFiles)
            addItem(menu, QStringLiteral("showFiles"), QuaymarkL10n::string("panel.menu.showFiles", "Show Files"),
                    QStringLiteral("folder"), &QuaymarkMainMenu::showFiles);
        if (m_environment.commands.showApps)
            addItem(menu, QStringLiteral("showApps"), QuaymarkL10n::string("panel.menu.showApps", "Show Apps"),
                    QStringLiteral("square.grid.2x2"), &QuaymarkMainMenu::showApps);
        menu->addSeparator();
        if (isSide(position)) {
            auto* pin = addItem(menu, QStringLiteral("togglePinned"),
                                QuaymarkL10n::string("settings.panel.displayPosition.sidePinned", "Left (Always Shown)"),
                                QStringLiteral("pin"), &QuaymarkMainMenu::togglePinned);
            if (position == PanelDisplayPosition::sidePinned) {
                marked << pin;
                if (panel && panel->displays().displays().size() >= 2) {
                    auto* lock = addItem(menu, QStringLiteral("toggleScreenLock"),
                                         QuaymarkL10n::string("panel.menu.lockScreen", "Lock to This Display"),
                                         QStringLiteral("display"), &QuaymarkMainMenu::toggleScreenLock);
                    if (panel->lockedScreen())
                        marked << lock;
                }
            }
            menu->addSeparator();
        }
    }

    auto* settings = addItem(menu, QStringLiteral("openSettings"), QuaymarkL10n::string("menuBar.settings", "Settings"),
                             QStringLiteral("gearshape"), &QuaymarkMainMenu::openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setEnabled(bool(m_environment.commands.openSettings));
    if (!forPanel)
        addItem(menu, QStringLiteral("showPanel"), QuaymarkL10n::string("menuBar.showQuaymark", "Show Quaymark"),
                QStringLiteral("inset.filled.leadingthird.square"), &QuaymarkMainMenu::showPanel);
    menu->addSeparator();
    if (InstalledPages::hasSomethingBehind(m_environment.help)) {
        addItem(menu, QStringLiteral("openWebsite"), QuaymarkL10n::string("menuBar.website", "Website"),
                QStringLiteral("globe"), &QuaymarkMainMenu::openWebsite);
        menu->addSeparator();
    }
    addItem(menu, QStringLiteral("restartQuaymark"), QuaymarkL10n::string("menuBar.restart", "Restart Quaymark"),
            QStringLiteral("arrow.clockwise"), &QuaymarkMainMenu::restartQuaymark);
    auto* quit = addItem(menu, QStringLiteral("quitQuaymark"), QuaymarkL10n::string("menuBar.quit", "Quit Quaymark"),
                         QStringLiteral("power"), &QuaymarkMainMenu::quitQuaymark);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    if (forPanel) {
        connect(menu, &QMenu::aboutToShow, this, &QuaymarkMainMenu::menuWillOpen);
        connect(menu, &QMenu::aboutToHide, this, &QuaymarkMainMenu::menuDidClose);
    }
    for (QAction* item : marked)
        item->setShortcut(QKeySequence(int(checkMark)));
    return menu;
}

namespace {

// A window that takes the keyboard opens once the menu has closed: on X11 the closing menu would
// otherwise take the focus with it, and the program would lose the keyboard to the desktop.
void afterMenuCloses(QObject* context, const std::function<void()>& command)
{
    if (command)
        QMetaObject::invokeMethod(context, command, Qt::QueuedConnection);
}

} // namespace

void QuaymarkMainMenu::newShortcut()
{
    afterMenuCloses(this, m_environment.commands.newShortcut);
}

void QuaymarkMainMenu::showFiles()
{
    afterMenuCloses(this, m_environment.commands.showFiles);
}

void QuaymarkMainMenu::showApps()
{
    afterMenuCloses(this, m_environment.commands.showApps);
}

void QuaymarkMainMenu::toggleScreenLock()
{
    if (m_environment.panel)
        m_environment.panel->toggleScreenLock();
}

void QuaymarkMainMenu::togglePinned()
{
    AppState* state = m_environment.state.data();
    if (!state)
        return;
    AppSettings settings = state->settings();
    settings.displayPosition = settings.displayPosition == PanelDisplayPosition::sidePinned ? PanelDisplayPosition::side
                                                                                            : PanelDisplayPosition::sidePinned;
    state->setSettings(std::move(settings));
}

void QuaymarkMainMenu::showPanel()
{
    PanelController* panel = m_environment.panel.data();
    if (!panel)
        return;
    panel->show(PanelDisplayReason::menu(), panel->interactionScreen(), true, true, true);
}

void QuaymarkMainMenu::openSettings()
{
    if (!m_environment.commands.openSettings)
        return;
    const PanelController* panel = m_environment.panel.data();
    m_environment.commands.openSettings(panel ? panel->interactionScreen() : std::nullopt);
}

QUrl QuaymarkMainMenu::defaultHelp()
{
    return InstalledPages::help();
}

void QuaymarkMainMenu::openWebsite()
{
    const QUrl& url = m_environment.help;
    const bool valid = InstalledPages::hasSomethingBehind(url);
    const bool opened = valid && (m_environment.openURL ? m_environment.openURL(url) : QDesktopServices::openUrl(url));
    if (opened)
        return;
    QuaymarkDiagnostics::info(QStringLiteral("The help page could not be opened"));
    if (m_environment.beep)
        m_environment.beep();
    else
        QApplication::beep();
}

void QuaymarkMainMenu::restartQuaymark()
{
    if (m_environment.restart)
        m_environment.restart();
    else
        AppRelauncher::restart();
}

void QuaymarkMainMenu::quitQuaymark()
{
    // The application's normal end: the shutdown steps write the configuration and the log.
    if (m_environment.quit)
        m_environment.quit();
    else
        QCoreApplication::quit();
}

void QuaymarkMainMenu::menuWillOpen()
{
    PanelController* panel = m_environment.panel.data();
    if (!panel)
        return;
    if (!panel->displayReasons().contains(PanelDisplayReason::appMenu()))
        panel->addDisplayReason(PanelDisplayReason::appMenu());
    if (PanelWindow* window = panel->panel())
        window->setLevel(panel->hasPreviewWindow() || panel->lowersForExternalWindow() ? PanelWindow::kNormalLevel
                                                                                        : PanelWindow::kFloatingLevel);
}

void QuaymarkMainMenu::menuDidClose()
{
    if (PanelController* panel = m_environment.panel.data())
        panel->hide(PanelDisplayReason::appMenu(), true, false);
}

} // namespace quaymark
