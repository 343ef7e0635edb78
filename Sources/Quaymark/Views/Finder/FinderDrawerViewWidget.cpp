#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"
#include "Views/Finder/Columns/FinderSidebarFolderIcon.hpp"
#include "Support/Widgets/SkeletonViews.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnSurface.hpp"
#include "Views/Finder/Columns/FinderDrawerOnboardingView.hpp"
#include "Views/Finder/Columns/FinderDrawerResizableColumn.hpp"
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/Columns/FinderDrawerRecentLocationsButton.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnDrag.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FinderDrawerSearchRow.hpp"
#include "Views/Finder/FinderDrawerShowCoordinator.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Views/Finder/Columns/FinderDrawerVerticalScrollConfigurator.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// The item's id on its list entry.
constexpr int kFinderViewItemIDRole = Qt::UserRole + 11;
constexpr char kFinderColumnRootProperty[] = "finderRootID";
constexpr char kFinderColumnTitleProperty[] = "finderColumnTitle";
const QString kFinderColumnsResetID = QStringLiteral("columns");

// Rebuilds run queued, never inside a signal of the widgets they remove.
void finderClearLayout(QLayout* layout)
{
    while (QLayoutItem* child = layout->takeAt(0)) {
        delete child->widget();
        delete child;
    }
}

} // namespace

FinderDrawerViewWidget::FinderDrawerViewWidget(FinderDrawerView* state, FinderDrawerController* controller,
                                               NotificationCenter* notifications, QWidget* parent)
    : QWidget(parent)
    , m_state(state ? state
                    : new FinderDrawerView(controller ? &controller->configurationStore() : nullptr, nullptr, this))
    , m_controller(controller)
    , m_notifications(notifications ? *notifications : NotificationCenter::shared())
{
    setObjectName(QStringLiteral("finderDrawerView"));
    m_fileLists = new FinderDrawerFileListHost(*m_state, controller ? &controller->configurationStore() : nullptr, this);
    // The program's file icons and thumbnails, where start-up installed them.
    if (FinderDrawerIconFactory* icons = FinderDrawerIconFactory::shared())
        m_fileLists->iconProvider = [icons](const FinderDrawerFileItem& item, int pixelSize) { return icons->icon(item, pixelSize); };
    if (QPointer<FinderDrawerThumbnailService> thumbnails = FinderDrawerThumbnailService::shared())
        m_fileLists->thumbnailProvider = [thumbnails](const FinderDrawerFileItem& item, QSize size, std::function<void(QImage)> deliver) {
            if (thumbnails)
                thumbnails->request(item, size, std::move(deliver));
        };
    if (m_controller) {
        QPointer<FinderDrawerController> drawer(m_controller);
        m_state->maxTiledColumnWidth = [drawer] { return drawer ? drawer->maxTiledColumnWidth() : 420.0; };
        m_state->closeDrawer = [drawer] {
            if (drawer)
                drawer->close();
        };
        m_state->holdDrawerOpen = [drawer] {
            if (!drawer)
                return;
            drawer->protectFocusedResizeTransit();
            drawer->protectUserActionFor(FinderDrawerController::kUserActionProtectionSeconds);
            drawer->drawer().cancelPendingClose();
        };
        m_state->updateFocusedContentHeight = [drawer](std::optional<double> height) {
            if (drawer)
                drawer->updateFocusedContentHeight(height);
        };
        m_state->setFocusedFolderWidth = [drawer](bool on) {
            if (drawer)
                drawer->setFocusedFolderWidth(on);
        };
        m_state->setFocusedPreviewWidth = [drawer](bool on, bool animated) {
            if (drawer)
                drawer->setFocusedPreviewWidth(on, animated);
        };
        m_state->useUnprotectedFocusedFolderWidth = [drawer] {
            if (drawer)
                drawer->useUnprotectedFocusedFolderWidth();
        };
        m_state->requestUnfoldPermission = [drawer](std::function<void()> allowed) {
            if (drawer)
                drawer->runWithDrawerPermission(std::move(allowed), {});
        };
        m_state->onUnfold = [drawer] {
            if (!drawer)
                return;
            drawer->widthState.usesTiledLayout = true;
            drawer->drawer().updateFrameAfterMainPanelChanged(false);
        };
        m_state->openURLs = [](const QList<QUrl>& urls) {
            for (const QUrl& url : urls)
                QDesktopServices::openUrl(url);
        };
        // The drawer fits its focused width to the view's list width, now and whenever the
        // stored one changes.
        const auto followListWidth = [drawer, state = QPointer<FinderDrawerView>(m_state)] {
            if (drawer && state)
                drawer->updateFocusedListWidth(state->focusedListWidth());
        };
        followListWidth();
        connect(&m_controller->configurationStore(), &QuaymarkConfigurationStore::changed, this, followListWidth);
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);
    m_defaultApps = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.open"), QStringLiteral("Default Apps…")), this);
    m_defaultApps->setObjectName(QStringLiteral("finderDrawerDefaultApps"));
    m_defaultApps->setFlat(true);
    m_defaultApps->setFocusPolicy(Qt::NoFocus);
    m_defaultApps->hide();
    connect(m_defaultApps, &QPushButton::clicked, this, [this] {
        if (m_openDefaultApps)
            m_openDefaultApps();
    });
    // Inside the drawer's rounded corner, in line with the pages' content.
    auto* foot = new QHBoxLayout();
    foot->setContentsMargins(12, 2, 12, 10);
    foot->addWidget(m_defaultApps, 0, Qt::AlignLeft);
    root->addLayout(foot);

    m_searchRow = new FinderDrawerSearchRow(*m_state, this);
    m_search = m_searchRow->field();
    m_search->setParent(this);

    // Folded: the first-use view with its unfold button.
    if (!m_controller)
        m_ownScheduler = std::make_unique<QtScheduler>();
    m_onboarding = new FinderDrawerOnboardingView(m_controller ? m_controller->scheduler() : *m_ownScheduler,
                                                  [] { return QuaymarkMotion::smallAnimationsAllowed(); }, m_pages);
    m_pages->addWidget(m_onboarding);

    // Browsing: the header, the search row and the content.
    auto* browsing = new QWidget(m_pages);
    browsing->setObjectName(QStringLiteral("finderDrawerBrowsing"));
    auto* browsingLayout = new QVBoxLayout(browsing);
    browsingLayout->setContentsMargins(0, 0, 0, 0);
    browsingLayout->setSpacing(0);
    auto* header = new QWidget(browsing);
    header->setFixedHeight(int(FinderDrawerView::kDrawerTitleHeight));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 12, 0);
    headerLayout->setSpacing(6);
    const int buttonSize = int(FinderDrawerView::kFinderMenuButtonSize);
    const QColor ink = palette().color(QPalette::WindowText);
    auto headerButton = [header, buttonSize, ink](const QString& name, const QString& symbol, const QString& tip) {
        auto* button = new QToolButton(header);
        button->setObjectName(name);
        button->setFixedSize(buttonSize, buttonSize);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QuaymarkIcons::icon(symbol, 16, ink));
        button->setToolTip(tip);
        return button;
    };
    m_back = headerButton(QStringLiteral("finderDrawerBackButton"), QStringLiteral("chevron.left"),
                          QuaymarkL10n::string(QStringLiteral("finder.sidebar.back"), QStringLiteral("Back")));
    connect(m_back, &QToolButton::clicked, this, [this] {
        const std::optional<FinderDrawerFolder> focused = m_state->focusedRootFolder();
        if (!focused)
            return;
        m_state->goBackOrReturnToDefaultFolders(*focused);
    });
    headerLayout->addWidget(m_back);
    m_forward = headerButton(QStringLiteral("finderDrawerForwardButton"), QStringLiteral("chevron.right"),
                             QuaymarkL10n::string(QStringLiteral("finder.sidebar.forward"), QStringLiteral("Forward")));
    connect(m_forward, &QToolButton::clicked, this, [this] {
        if (const std::optional<FinderDrawerFolder> focused = m_state->focusedRootFolder())
            m_state->goForwardInFocusedFolder(*focused);
    });
    headerLayout->addWidget(m_forward);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("finderDrawerTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    headerLayout->addWidget(m_title, 1);
    m_foldButton = new QToolButton(header);
    m_foldButton->setObjectName(QStringLiteral("finderDrawerFoldButton"));
    m_foldButton->setFixedSize(buttonSize, buttonSize);
    m_foldButton->setAutoRaise(true);
    m_foldButton->setFocusPolicy(Qt::NoFocus);
    m_foldButton->setIcon(QuaymarkIcons::icon(QStringLiteral("sidebar.leading"), 16, ink));
    m_foldButton->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.sidebar.fold"), QStringLiteral("Fold")));
    m_recentLocations = new FinderDrawerRecentLocationsButton(*m_state, header);
    headerLayout->addWidget(m_recentLocations);
    m_headerTools = new FinderDrawerHeaderTools(*m_state, m_controller, header);
    // Folds as the actions menu's "Show Finder Sidebar" does.
    connect(m_foldButton, &QToolButton::clicked, m_headerTools, &FinderDrawerHeaderTools::showFinderSidebar);
    headerLayout->addWidget(m_headerTools);
    headerLayout->addWidget(m_foldButton);
    m_previewToggle = new QToolButton(header);
    m_previewToggle->setObjectName(QStringLiteral("finderDrawerPreviewToggle"));
    m_previewToggle->setFixedSize(buttonSize, buttonSize);
    m_previewToggle->setAutoRaise(true);
    m_previewToggle->setFocusPolicy(Qt::NoFocus);
    m_previewToggle->setCheckable(true);
    m_previewToggle->setIcon(QuaymarkIcons::icon(QStringLiteral("sidebar.trailing"), 16, ink));
    m_previewToggle->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.preview.toggle"), QStringLiteral("Show Preview")));
    m_previewToggle->hide();
    connect(m_previewToggle, &QToolButton::clicked, this, [this] { m_state->toggleShowsPreview(); });
    headerLayout->addWidget(m_previewToggle);
    browsingLayout->addWidget(header);
    m_browsingSearchSlot = new QWidget(browsing);
    auto* browsingSlot = new QVBoxLayout(m_browsingSearchSlot);
    browsingSlot->setContentsMargins(16, 0, 12, 10);
    browsingLayout->addWidget(m_browsingSearchSlot);
    m_content = new QStackedWidget(browsing);
    auto* skeletonPage = new QWidget(m_content);
    auto* skeletonLayout = new QVBoxLayout(skeletonPage);
    skeletonLayout->setContentsMargins(16, 12, 16, 0);
    skeletonLayout->addWidget(new SkeletonRows(8, 18, 30, 8, skeletonPage));
    skeletonLayout->addStretch(1);
    m_content->addWidget(skeletonPage);
    m_columnsScroll = new QScrollArea(m_content);
    m_columnsScroll->setObjectName(QStringLiteral("finderDrawerColumns"));
    m_columnsScroll->setFrameShape(QFrame::NoFrame);
    m_columnsScroll->setWidgetResizable(true);
    m_columnsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->addWidget(m_columnsScroll);
    // The row height follows the room the drawer gives the columns.
    m_columnsScroll->viewport()->installEventFilter(this);
    m_focused = new QWidget(m_content);
    m_focused->setObjectName(QStringLiteral("finderDrawerFocused"));
    // The list, the divider and the inspector side by side, without spacing. The page's widths
    // never hold the window: the drawer's frame gives it its width, here and on the other pages.
    (new QHBoxLayout(m_focused))->setSpacing(0);
    m_focused->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_content->addWidget(m_focused);
    m_empty = new QLabel(QuaymarkDesktopWords::text(QStringLiteral("finder.folders.empty"), QStringLiteral("No Finder Folders to Show"),
                                                    QStringLiteral("No Folders to Show")),
                         m_content);
    m_empty->setObjectName(QStringLiteral("finderDrawerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    QPalette emptyInk = m_empty->palette();
    QColor emptyColor = emptyInk.color(QPalette::WindowText);
    emptyColor.setAlphaF(0.6);
    emptyInk.setColor(QPalette::WindowText, emptyColor);
    m_empty->setPalette(emptyInk);
    m_content->addWidget(m_empty);
    browsingLayout->addWidget(m_content, 1);
    m_pages->addWidget(browsing);

    connect(m_state, &FinderDrawerView::changed, this, [this] {
        // The query the state keeps (emptied by opening a result, link mode or the delayed clear),
        // its highlighted result and their count.
        m_searchRow->followState();
        QMetaObject::invokeMethod(this, &FinderDrawerViewWidget::rebuild, Qt::QueuedConnection);
    });
    m_notifications.observe(FinderDrawerController::willShowNotification, &m_observerContext,
                            [this](const Notification&) { takeFoldersBeforeShow(); });
    m_notifications.observe(FinderDrawerController::didShowNotification, &m_observerContext,
                            [this](const Notification&) {
                                m_state->handleDidShow();
                                m_searchRow->drawerDidShow();
                            });
    m_showCoordinator = new FinderDrawerShowCoordinator(*m_state, m_controller, m_notifications, this);
    m_columnDrag = new FinderDrawerColumnDrag(*m_state, this);
    connect(m_columnDrag, &FinderDrawerColumnDrag::ended, this, &FinderDrawerViewWidget::rebuild);
    // The columns scroll on their own while a title is dragged near the area's edges.
    m_scrollConfigurator = new FinderDrawerVerticalScrollConfigurator(
        m_columnsScroll->viewport(), m_controller ? m_controller->scheduler() : *m_ownScheduler, this);
    connect(m_columnDrag, &FinderDrawerColumnDrag::began, this,
            [this] { m_scrollConfigurator->update(true, kFinderColumnsResetID); });
    takeFoldersBeforeShow();
    rebuild();
}

FinderDrawerViewWidget::~FinderDrawerViewWidget()
{
    // Its animation runs on the scheduler, which may be this widget's own.
    delete m_onboarding;
    m_onboarding = nullptr;
    m_notifications.removeObservers(&m_observerContext);
}

void FinderDrawerViewWidget::takeFoldersBeforeShow()
{
    FinderDrawerView& state = *m_state;
    state.reloadDockSortModes();
    // The start-up load's folders, once they are known and differ from those on show.
    QStringList shown;
    for (const FinderDrawerFolder& folder : state.folders)
        shown.append(folder.id);
    QStringList loaded;
    for (const FinderDrawerFolder& folder : FinderDrawerPreload::folders)
        loaded.append(folder.id);
    if (!FinderDrawerPreload::folders.isEmpty() && loaded != shown) {
        state.setFolders(FinderDrawerPreload::folders);
        if (state.foldersAreTiled.value())
            for (const FinderDrawerFolder& root : state.folders)
                if (root.items.isEmpty())
                    state.refreshFolder(root, root.id);
    } else if (!FinderDrawerPreload::folders.isEmpty() && state.isLoading) {
        state.isLoading = false;
    }
    const bool linksLocalFolder = FinderDrawerLinkMode::folderURL && FinderDrawerLinkMode::folderURL->isLocalFile();
    state.handleWillShow(linksLocalFolder ? FinderDrawerLinkMode::folderURL : std::nullopt,
                         linksLocalFolder ? FinderDrawerLinkMode::fileURL : std::nullopt);
    if (state.linkFolder && state.linkFolder->items.isEmpty())
        state.refreshFolder(*state.linkFolder, state.linkFolder->id);
    Q_EMIT state.changed();
}

void FinderDrawerViewWidget::rebuild()
{
    // A drag holds the column under the pointer: the rebuild waits for its end.
    if (m_columnDrag->defersRebuild())
        return;
    FinderDrawerView& state = *m_state;
    const FinderDrawerView::Presentation presentation = state.presentation();
    if (presentation == FinderDrawerView::Presentation::folded) {
        // Folded, the search field waits on the hidden page; unfolding shows it in the first-use view.
        if (!state.isUnfolding && m_search->parentWidget() != m_browsingSearchSlot)
            m_browsingSearchSlot->layout()->addWidget(m_search);
        m_pages->setCurrentIndex(0);
        rebuildFolded();
        return;
    }
    if (m_search->parentWidget() != m_browsingSearchSlot)
        m_browsingSearchSlot->layout()->addWidget(m_search);
    m_pages->setCurrentIndex(1);
    const std::optional<FinderDrawerFolder> focused = state.focusedRootFolder();
    m_back->setVisible(focused.has_value() && !state.isLinkMode());
    m_forward->setVisible(focused.has_value() && state.canGoForward(*focused));
    m_foldButton->setVisible(!state.isLinkMode());
    m_recentLocations->followState();
    m_previewToggle->setVisible(focused.has_value() && m_previewPane);
    m_previewToggle->setChecked(state.showsPreviewPane());
    m_title->setText(focused ? state.visibleFolder(*focused).name
                             : QuaymarkL10n::string(QStringLiteral("finder.sidebar.title"), QStringLiteral("Files")));
    switch (state.browsingContent()) {
    case FinderDrawerView::BrowsingContent::loadingPlaceholder:
        m_content->setCurrentIndex(0);
        return;
    case FinderDrawerView::BrowsingContent::emptyView:
        m_content->setCurrentIndex(3);
        return;
    case FinderDrawerView::BrowsingContent::folderContent:
        break;
    }
    if (focused) {
        m_content->setCurrentIndex(2);
        rebuildFocused(*focused);
    } else {
        m_content->setCurrentIndex(1);
        rebuildColumns();
        // Out of the focused folder the inspector shows nothing and runs nothing.
        if (m_previewPane)
            m_previewPane->setSelection(FinderDrawerSelection::none());
    }
}

void FinderDrawerViewWidget::rebuildFolded()
{
    FinderDrawerOnboardingView::Inputs inputs;
    inputs.folders = m_state->orderedFolders();
    inputs.isLoading = m_state->isLoading;
    inputs.expanded = m_state->isUnfolding;
    inputs.panelFontSize = m_state->panelFontSize.value();
    const double width = m_state->sharedColumnWidth();
    inputs.columnWidth = [width](const FinderDrawerFolder&) { return width; };
    QPointer<FinderDrawerController> drawer(m_controller);
    QPointer<FinderDrawerView> state(m_state);
    inputs.beginUnfolding = [drawer, state] {
        const auto unfold = [state] {
            if (state && !state->isUnfolding)
                state->unfoldFinder();
        };
        if (drawer) {
            // The drawer stays open while the permission flow runs and the columns unfold.
            drawer->protectFocusedResizeTransit();
            drawer->protectUserActionFor(2.5);
            drawer->drawer().cancelPendingClose();
        }
        // The columns unfold once the permission flow lets them.
        if (state && state->requestUnfoldPermission)
            state->requestUnfoldPermission(unfold);
        else
            unfold();
    };
    inputs.finishUnfolding = [state] {
        if (state && state->isUnfolding)
            state->finishUnfolding();
    };
    inputs.searchField = m_search;
    m_onboarding->setInputs(std::move(inputs));
}

void FinderDrawerViewWidget::rebuildColumns()
{
    FinderDrawerView& state = *m_state;
    // The old columns go without telling the hover filter: it reads the columns on show.
    m_fileLists->detachAll();
    // They are deleted once the events under way are handled.
    if (QWidget* old = m_columnsScroll->takeWidget()) {
        for (QFrame* column : old->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
            column->removeEventFilter(this);
        m_columns = nullptr;
        old->hide();
        old->deleteLater();
    }
    auto* grid = new QWidget;
    auto* rowsLayout = new QVBoxLayout(grid);
    rowsLayout->setContentsMargins(16, 12, 12, 12);
    rowsLayout->setSpacing(0);
    auto* cells = new QGridLayout;
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(int(FinderDrawerView::kTiledSpacing));
    rowsLayout->addLayout(cells);
    m_columnDrag->setGrid(cells, FinderDrawerView::kFoldersPerTiledRow);
    const QList<QList<FinderDrawerFolder>> rows = FinderDrawerView::tiledRows(state.displayedRootFolders());
    const double available = std::max(1, m_columnsScroll->viewport()->height() - 24);
    const double rowHeight = FinderDrawerView::tiledRowHeight(available, rows.size());
    const double width = state.sharedColumnWidth();
    for (int row = 0; row < rows.size(); ++row)
        for (int place = 0; place < rows.at(row).size(); ++place)
            cells->addWidget(makeResizable(makeColumn(rows.at(row).at(place), width, rowHeight), width), row, place,
                             Qt::AlignLeft | Qt::AlignTop);
    cells->setColumnStretch(FinderDrawerView::kFoldersPerTiledRow, 1);
    rowsLayout->addStretch(1);
    m_columns = grid;
    m_columnsScroll->setWidget(grid);
    m_fileLists->pruneUnused();
    m_scrollConfigurator->update(state.draggedFolderID.has_value(), kFinderColumnsResetID);
}

QWidget* FinderDrawerViewWidget::makeResizable(QWidget* column, double width)
{
    const double widest = m_state->maxTiledColumnWidth ? m_state->maxTiledColumnWidth() : FinderDrawerView::kMaximumColumnWidth;
    if (widest < FinderDrawerView::kMinimumColumnWidth)
        return column;
    FinderDrawerResizableColumn::Options options;
    options.width = width;
    options.widthRange = {FinderDrawerView::kMinimumColumnWidth, widest};
    QPointer<FinderDrawerView> state(m_state);
    options.saveWidth = [state](double saved) {
        if (state)
            state->saveColumnWidth(saved);
    };
    QPointer<FinderDrawerController> drawer(m_controller);
    options.dragBegan = [drawer] {
        // The drawer stays open while the pointer crosses its edge.
        if (!drawer)
            return;
        drawer->protectFocusedResizeTransit();
        drawer->protectUserActionFor(2.5);
        drawer->drawer().cancelPendingClose();
    };
    return new FinderDrawerResizableColumn(column, std::move(options));
}

QWidget* FinderDrawerViewWidget::makeColumn(const FinderDrawerFolder& root, double width, double height)
{
    FinderDrawerView& state = *m_state;
    const FinderDrawerFolder shown = state.visibleFolder(root);
    auto* column = new QFrame;
    column->setObjectName(QStringLiteral("finderDrawerColumn"));
    column->setProperty(kFinderColumnRootProperty, root.id);
    column->setProperty(kFinderColumnTitleProperty, shown.name);
    column->setFixedSize(int(width), int(height));
    column->setAttribute(Qt::WA_Hover);
    column->setStyleSheet(FinderDrawerColumnSurface::styleSheet(column->objectName(), palette().color(QPalette::WindowText)));
    column->installEventFilter(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new FinderDrawerFolderHeader(state, root, shown, false, m_headerCommands, column);
    layout->addWidget(header);
    m_columnDrag->attach(column, header->titleBlock(), root.id);
    QWidget* list = fileList(root, shown, column, QStringLiteral("finderDrawerColumnList"));
    auto* opacity = new QGraphicsOpacityEffect(list);
    opacity->setOpacity(state.isFileListDimmed(root, shown) ? FinderDrawerView::kDimmedFileListOpacity : 1.0);
    list->setGraphicsEffect(opacity);
    layout->addWidget(list, 1);
    return column;
}

QWidget* FinderDrawerViewWidget::fileList(const FinderDrawerFolder& root, const FinderDrawerFolder& shown, QWidget* parent,
                                          const QString& name)
{
    FinderDrawerView& state = *m_state;
    FinderDrawerTableView* table = m_fileLists->list(root, shown, parent);
    table->setObjectName(name);
    table->setGraphicsEffect(nullptr);
    const FinderDrawerView::FolderItemsContent content = state.folderItemsContent(root, shown);
    if (content == FinderDrawerView::FolderItemsContent::fileList)
        return table;
    // Skeleton rows or a one-line placeholder.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 0);
    if (content == FinderDrawerView::FolderItemsContent::skeleton) {
        auto* skeleton = new SkeletonRows(4, 18, 28, 8, box);
        skeleton->setObjectName(QStringLiteral("finderDrawerListSkeleton"));
        layout->addWidget(skeleton);
    } else {
        auto* placeholder = new QLabel(content == FinderDrawerView::FolderItemsContent::emptyFolder
                                           ? FinderDrawerView::emptyFolderPlaceholder()
                                           : FinderDrawerView::noSearchMatchPlaceholder(),
                                       box);
        placeholder->setObjectName(QStringLiteral("finderDrawerListPlaceholder"));
        placeholder->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        QPalette secondary = placeholder->palette();
        QColor ink = secondary.color(QPalette::WindowText);
        ink.setAlphaF(0.6);
        secondary.setColor(QPalette::WindowText, ink);
        placeholder->setPalette(secondary);
        layout->addWidget(placeholder);
    }
    // The empty table stays below: a drop into the empty folder lands on it.
    table->setParent(box);
    table->show();
    layout->addWidget(table, 1);
    return box;
}

void FinderDrawerViewWidget::activate(const FinderDrawerFolder& root, const FinderDrawerFileItem& item)
{
    if (item.isDirectory) {
        m_state->enter(item, root);
        return;
    }
    m_state->selection = {item.url};
    m_state->selectedItemIDs = {item.id};
    Q_EMIT m_state->changed();
}

void FinderDrawerViewWidget::rebuildFocused(const FinderDrawerFolder& root)
{
    FinderDrawerView& state = *m_state;
    m_fileLists->detachAll();
    // The inspector stays: its state outlives the list's rebuilds.
    if (m_previewPane)
        m_focused->layout()->removeWidget(m_previewPane);
    finderClearLayout(m_focused->layout());
    m_focused->layout()->setContentsMargins(0, 0, 0, 0);
    const FinderDrawerFolder shown = state.visibleFolder(root);
    const FinderDrawerView::FocusedWidths widths =
        FinderDrawerView::focusedWidths(state.savedFocusedListWidth.value(), state.showsPreviewPane());
    auto* pane = new QWidget(m_focused);
    pane->setObjectName(QStringLiteral("finderDrawerFocusedPane"));
    pane->setProperty(kFinderColumnTitleProperty, QString());
    pane->setFixedWidth(int(widths.list));
    auto* layout = new QVBoxLayout(pane);
    const int padding = int(FinderDrawerView::kColumnHorizontalPadding);
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->setSpacing(0);
    layout->addWidget(new FinderDrawerFolderHeader(state, root, shown, true, m_headerCommands, pane));
    QWidget* list = fileList(root, shown, pane, QStringLiteral("finderDrawerFocusedList"));
    layout->addWidget(list, 1);
    static_cast<QHBoxLayout*>(m_focused->layout())->addWidget(pane, 0, Qt::AlignLeft);
    // Shown now, not on the layout's queued show: a click meanwhile would miss the list.
    pane->show();
    if (m_previewPane && state.showsPreviewPane()) {
        auto* divider = new QFrame(m_focused);
        divider->setObjectName(QStringLiteral("finderDrawerFocusedDivider"));
        divider->setFixedWidth(1);
        QColor line = QuaymarkThemeColors::primaryText().resolve();
        line.setAlphaF(0.08);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(line.name(QColor::HexArgb)));
        static_cast<QHBoxLayout*>(m_focused->layout())->addWidget(divider);
        m_previewPane->setFixedWidth(int(widths.preview));
        static_cast<QHBoxLayout*>(m_focused->layout())->addWidget(m_previewPane, 0, Qt::AlignLeft);
        m_previewPane->show();
        m_previewPane->setSelection(FinderDrawerPreviewPane::selectionFor(state.selection, shown.items + state.focusedSpotlightExtras(root)));
    } else if (m_previewPane) {
        m_previewPane->hide();
        m_previewPane->setSelection(FinderDrawerSelection::none());
    }
    static_cast<QHBoxLayout*>(m_focused->layout())->addStretch(1);
    m_fileLists->pruneUnused();
}

FinderDrawerPreviewPane* FinderDrawerViewWidget::previewPane() const
{
    return m_previewPane;
}

void FinderDrawerViewWidget::setPreviewPane(FinderDrawerPreviewPane* pane)
{
    m_previewPane = pane;
    pane->setParent(m_focused);
    pane->hide();
    rebuild();
}

bool FinderDrawerViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_columnsScroll->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().height() != static_cast<QResizeEvent*>(event)->size().height() &&
        m_content->currentIndex() == 1)
        QMetaObject::invokeMethod(this, &FinderDrawerViewWidget::rebuild, Qt::QueuedConnection);
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        const QString id = watched->property(kFinderColumnRootProperty).toString();
        if (!id.isEmpty()) {
            if (event->type() == QEvent::HoverEnter)
                m_state->hoveredColumnID = id;
            else if (m_state->hoveredColumnID == id)
                m_state->hoveredColumnID.reset();
            // Only the dimming follows the pointer; the columns stay as they are.
            for (QFrame* column : m_columnsScroll->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn"))) {
                const QString rootID = column->property(kFinderColumnRootProperty).toString();
                auto* list = column->findChild<QWidget*>(QStringLiteral("finderDrawerColumnList"));
                if (list && list->parentWidget() != column)
                    list = list->parentWidget();
                auto* effect = list ? qobject_cast<QGraphicsOpacityEffect*>(list->graphicsEffect()) : nullptr;
                if (!effect)
                    continue;
                for (const FinderDrawerFolder& root : m_state->displayedRootFolders())
                    if (root.id == rootID)
                        effect->setOpacity(m_state->isFileListDimmed(root, m_state->visibleFolder(root))
                                               ? FinderDrawerView::kDimmedFileListOpacity
                                               : 1.0);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FinderDrawerViewWidget::setFileListActions(FinderDrawerTableFileActions::Environment environment)
{
    m_fileListActions = std::move(environment);
    m_fileLists->operations = m_fileListActions->callbacks;
    // Each table's secondary click opens the file menu of its folder.
    m_fileLists->contextMenu = [this](const FinderDrawerFolder& root, const FinderDrawerFolder& shown,
                                      const QList<FinderDrawerFileItem>& items, QPoint globalPos) {
        if (!m_fileListActions)
            return;
        if (auto* actions = FinderDrawerTableFileActions::of(m_fileLists->coordinator(root.id), *m_fileListActions))
            actions->openMenu(root, shown, items, globalPos);
    };
    // A rename the drawer asks for (a new folder, a new file) opens in the list that shows it.
    m_fileLists->startPendingRename = [this](const QString& rootID) {
        if (!m_fileListActions)
            return;
        for (const FinderDrawerFolder& root : m_state->displayedRootFolders()) {
            if (root.id != rootID)
                continue;
            if (auto* actions = FinderDrawerTableFileActions::of(m_fileLists->coordinator(root.id), *m_fileListActions))
                actions->startPendingRename(root, m_state->visibleFolder(root));
            return;
        }
    };
    rebuild();
}

void FinderDrawerViewWidget::setFolderHeaderCommands(FinderDrawerFolderHeader::Commands commands)
{
    m_headerCommands = std::move(commands);
    m_recentLocations->setMenuCommands(m_headerCommands.recent);
    rebuild();
}

void FinderDrawerViewWidget::setOpenDefaultApps(std::function<void()> action)
{
    m_openDefaultApps = std::move(action);
    m_defaultApps->setVisible(bool(m_openDefaultApps));
}

QPushButton* FinderDrawerViewWidget::unfoldButton() const
{
    return m_onboarding->unfoldButton();
}

QLineEdit* FinderDrawerViewWidget::searchField() const
{
    return m_searchRow->lineEdit();
}

QStringList FinderDrawerViewWidget::placeNames() const
{
    return m_onboarding->folderNames();
}

QStringList FinderDrawerViewWidget::columnTitles() const
{
    QStringList titles;
    if (m_pages->currentIndex() != 1 || m_content->currentIndex() != 1 || !m_columns)
        return titles;
    // In the order laid out: by row, then from the left.
    QList<QFrame*> columns = m_columns->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn"));
    std::ranges::stable_sort(columns, [](const QFrame* a, const QFrame* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QFrame* column : columns)
        titles.append(column->property(kFinderColumnTitleProperty).toString());
    return titles;
}

QString FinderDrawerViewWidget::focusedTitle() const
{
    if (m_pages->currentIndex() != 1 || m_content->currentIndex() != 2)
        return {};
    return m_title->text();
}

static FinderDrawerTableView* finderListFor(QWidget* columns, QWidget* focused, bool focusedShown, const QString& title)
{
    if (title.isEmpty())
        return focusedShown ? focused->findChild<FinderDrawerTableView*>(QStringLiteral("finderDrawerFocusedList")) : nullptr;
    if (!columns)
        return nullptr;
    for (QFrame* column : columns->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
        if (column->property(kFinderColumnTitleProperty).toString() == title)
            return column->findChild<FinderDrawerTableView*>(QStringLiteral("finderDrawerColumnList"));
    return nullptr;
}

QStringList FinderDrawerViewWidget::entryNames(const QString& columnTitle) const
{
    QStringList names;
    FinderDrawerTableView* list = finderListFor(m_columns, m_focused, m_content->currentIndex() == 2, columnTitle);
    if (!list)
        return names;
    for (const FinderDrawerFileListRow& row : list->rows())
        if (!row.isGroup())
            names.append(row.item.name);
    return names;
}

QWidget* FinderDrawerViewWidget::column(const QString& columnTitle) const
{
    if (!m_columns || m_content->currentIndex() != 1)
        return nullptr;
    for (QFrame* candidate : m_columns->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
        if (candidate->property(kFinderColumnTitleProperty).toString() == columnTitle)
            return candidate;
    return nullptr;
}

FinderDrawerTableView* FinderDrawerViewWidget::entryList(const QString& columnTitle) const
{
    return finderListFor(m_columns, m_focused, m_content->currentIndex() == 2, columnTitle);
}

} // namespace quaymark
