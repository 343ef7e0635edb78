#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/Finder/FinderDrawerConfirmations.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderChooser.hpp"
#include "Views/Finder/FinderDrawerShowHandling.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace quaymark {

namespace {

QToolButton* finderHeaderToolButton(QWidget* parent, const char* name, const QString& symbol, int iconSize,
                                    const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    const int side = int(FinderDrawerView::kFinderMenuButtonSize);
    button->setFixedSize(side, side);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QuaymarkIcons::icon(symbol, iconSize, parent->palette().color(QPalette::WindowText)));
    button->setToolTip(tip);
    return button;
}

} // namespace

FinderDrawerHeaderTools::FinderDrawerHeaderTools(FinderDrawerView& view, FinderDrawerController* controller,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("finderDrawerHeaderTools"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_refresh = finderHeaderToolButton(this, "finderDrawerRefreshButton", QStringLiteral("arrow.clockwise"), 16,
                                       QuaymarkL10n::string("finder.refresh", "Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_view.refresh(false); });
    layout->addWidget(m_refresh);
    m_add = finderHeaderToolButton(this, "finderDrawerAddFolderButton", QStringLiteral("plus"), 16,
                                   QuaymarkL10n::string("finder.folder.add", "Add Folder"));
    connect(m_add, &QToolButton::clicked, this, &FinderDrawerHeaderTools::chooseFolderToAdd);
    layout->addWidget(m_add);
    m_actions = finderHeaderToolButton(this, "finderDrawerActionsButton", QStringLiteral("ellipsis"), 20,
                                       QuaymarkL10n::string("finder.folder.actions", "Folder Actions"));
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menu = new QMenu(m_actions);
    m_menu->setObjectName(QStringLiteral("finderDrawerActionsMenu"));
    QAction* sidebar = m_menu->addAction(showSidebarTitle());
    sidebar->setObjectName(QStringLiteral("finderShowSidebar"));
    connect(sidebar, &QAction::triggered, this, &FinderDrawerHeaderTools::showFinderSidebar);
    m_menu->addSeparator();
    QAction* reorder = m_menu->addAction(QuaymarkL10n::string("finder.folders.reorder", "Reorder Folders"));
    reorder->setObjectName(QStringLiteral("finderReorderFolders"));
    connect(reorder, &QAction::triggered, this, &FinderDrawerHeaderTools::showReorderHint);
    m_menu->addSeparator();
    QAction* reset = m_menu->addAction(QuaymarkL10n::string("common.resetToDefault", "Reset to Default"));
    reset->setObjectName(QStringLiteral("finderResetToDefault"));
    connect(reset, &QAction::triggered, this, &FinderDrawerHeaderTools::askToResetToDefault);
    m_actions->setMenu(m_menu);
    layout->addWidget(m_actions);
    connect(&m_view, &FinderDrawerView::changed, this, &FinderDrawerHeaderTools::follow);
    follow();
}

QString FinderDrawerHeaderTools::showSidebarTitle()
{
    return QuaymarkDesktopWords::text(QStringLiteral("finder.unfold.collapse"), QStringLiteral("Show Finder Sidebar"),
                                      QStringLiteral("Show Places Sidebar"));
}

void FinderDrawerHeaderTools::follow()
{
    // Adding and the drawer's actions belong to the root-folder layout.
    const bool roots = !m_view.focusedRootFolder() && !m_view.isLinkMode();
    m_add->setVisible(roots);
    m_actions->setVisible(roots);
}

void FinderDrawerHeaderTools::showFinderSidebar()
{
    if (m_controller) {
        m_controller->protectFocusedResizeTransit();
        m_controller->protectUserActionFor(FinderDrawerController::kUserActionProtectionSeconds);
        m_controller->drawer().cancelPendingClose();
    }
    m_view.foldersAreTiled.setValue(false);
    m_view.isUnfolding = false;
    m_view.exitFocusedMode();
    if (m_controller) {
        m_controller->widthState.usesTiledLayout = m_view.foldersAreTiled.value();
        m_controller->drawer().updateFrameAfterMainPanelChanged(false);
    }
    m_view.refresh(false);
}

void FinderDrawerHeaderTools::showReorderHint()
{
    if (m_alert)
        return;
    m_alert = FinderDrawerConfirmation::reorderHint().present(window(), {});
}

void FinderDrawerHeaderTools::askToResetToDefault()
{
    if (m_alert)
        return;
    QPointer<FinderDrawerHeaderTools> self(this);
    m_alert = FinderDrawerConfirmation::reset([self] {
                  if (self)
                      self->resetToDefault();
              }).present(window(), {});
}

void FinderDrawerHeaderTools::resetToDefault()
{
    FinderDrawerFocusState focus{m_view.focusedRootFolderID,   m_view.navigationStacks, m_view.focusedForwardStacks,
                                 m_view.focusedPathStartURLs, m_view.selectedItemIDs,  !m_view.selection.isEmpty()};
    std::optional<QString> pendingDeletion;
    FinderDrawerWidthCommands widths{m_view.setFocusedFolderWidth, m_view.setFocusedPreviewWidth,
                                     m_view.updateFocusedContentHeight};
    QuaymarkConfigurationStore& store =
        m_controller ? m_controller->configurationStore() : QuaymarkConfigurationStore::shared();
    FinderDrawerShowHandling::resetToDefault(store, focus, pendingDeletion, widths);
    m_view.focusedRootFolderID = focus.focusedRootFolderID;
    m_view.navigationStacks = focus.navigationStacks;
    m_view.focusedPathStartURLs = focus.focusedPathStartURLs;
    m_view.selectedItemIDs = focus.selectedItemIDs;
    if (!focus.hasSelection)
        m_view.selection.clear();
    m_view.refresh(false);
}

void FinderDrawerHeaderTools::chooseFolderToAdd()
{
    if (!m_controller)
        return;
    QPointer<FinderDrawerHeaderTools> self(this);
    FinderDrawerFolderChooser::forController(*m_controller, window()).chooseFolderToAdd([self](const QString& path) {
        if (!self)
            return;
        QSet<QString> loaded;
        for (const FinderDrawerFolder& folder : self->m_view.folders)
            loaded.insert(folder.id);
        // The default places are read off the main thread, then stored and shown.
        SerialQueue::runConcurrently([self, chosen = path, loaded] {
            // Only a usable directory is added; anything else leaves the lists as they are.
            const std::optional<QString> usable = FinderSidebarService::standardizedFolderPath(chosen);
            if (!usable)
                return;
            const QSet<QString> defaults = FinderSidebarService::defaultSidebarFolderPaths();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, path = *usable, loaded, defaults] {
                    if (!self || !self->m_controller)
                        return;
                    FinderDrawerFolderChooser::storeChosenFolder(self->m_controller->configurationStore(), path, loaded,
                                                                 defaults);
                    self->m_view.refresh(false);
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace quaymark
