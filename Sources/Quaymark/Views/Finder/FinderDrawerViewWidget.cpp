#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Widgets/SkeletonViews.hpp"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// The item's id on its list entry.
constexpr int kFinderViewItemIDRole = Qt::UserRole + 11;
constexpr char kFinderColumnRootProperty[] = "finderRootID";
constexpr char kFinderColumnTitleProperty[] = "finderColumnTitle";

QString finderEntryText(const FinderDrawerFileItem& item)
{
    if (item.tagNames.isEmpty())
        return item.name;
    QStringList tags;
    for (const QString& tag : item.tagNames)
        tags.append(tag.section(u'\n', 0, 0).trimmed());
    return item.name + QStringLiteral("  \u00B7 ") + tags.join(QStringLiteral(", "));
}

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
    if (m_controller) {
        QPointer<FinderDrawerController> drawer(m_controller);
        m_state->maxTiledColumnWidth = [drawer] { return drawer ? drawer->maxTiledColumnWidth() : 420.0; };
        m_state->closeDrawer = [drawer] {
            if (drawer)
                drawer->close();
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

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("finderDrawerSearchField"));
    m_search->setPlaceholderText(QuaymarkL10n::string(QStringLiteral("finder.search"), QStringLiteral("Search Files")));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->setSearchText(text); });

    // Folded: the search row, the places and the unfold button.
    auto* folded = new QWidget(m_pages);
    folded->setObjectName(QStringLiteral("finderDrawerFolded"));
    auto* foldedLayout = new QVBoxLayout(folded);
    foldedLayout->setContentsMargins(16, 12, 12, 12);
    foldedLayout->setSpacing(8);
    m_foldedSearchSlot = new QWidget(folded);
    auto* foldedSlot = new QVBoxLayout(m_foldedSearchSlot);
    foldedSlot->setContentsMargins(0, 0, 0, 0);
    foldedLayout->addWidget(m_foldedSearchSlot);
    m_places = new QListWidget(folded);
    m_places->setObjectName(QStringLiteral("finderDrawerPlaces"));
    m_places->setFrameShape(QFrame::NoFrame);
    m_places->setIconSize(QSize(18, 18));
    foldedLayout->addWidget(m_places, 1);
    m_unfold = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.sidebar.unfold"), QStringLiteral("Unfold")), folded);
    m_unfold->setObjectName(QStringLiteral("finderDrawerUnfoldButton"));
    m_unfold->setFocusPolicy(Qt::NoFocus);
    connect(m_unfold, &QPushButton::clicked, this, [this] {
        m_state->unfoldFinder();
        // No animation here: the columns follow at once.
        m_state->finishUnfolding();
    });
    foldedLayout->addWidget(m_unfold);
    m_pages->addWidget(folded);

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
    m_back = new QToolButton(header);
    m_back->setObjectName(QStringLiteral("finderDrawerBackButton"));
    m_back->setFixedSize(buttonSize, buttonSize);
    m_back->setAutoRaise(true);
    m_back->setFocusPolicy(Qt::NoFocus);
    m_back->setIcon(QuaymarkIcons::icon(QStringLiteral("chevron.left"), 16, ink));
    m_back->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.sidebar.back"), QStringLiteral("Back")));
    connect(m_back, &QToolButton::clicked, this, [this] {
        const std::optional<FinderDrawerFolder> focused = m_state->focusedRootFolder();
        if (!focused)
            return;
        if (m_state->canGoBack(*focused))
            m_state->goBackInFocusedFolder(*focused);
        else
            m_state->exitFocusedMode();
    });
    headerLayout->addWidget(m_back);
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
    connect(m_foldButton, &QToolButton::clicked, this, [this] {
        m_state->exitFocusedMode();
        m_state->fold();
    });
    headerLayout->addWidget(m_foldButton);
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
    new QHBoxLayout(m_focused);
    m_content->addWidget(m_focused);
    m_empty = new QLabel(QuaymarkL10n::string(QStringLiteral("finder.sidebar.empty"), QStringLiteral("No Folders")), m_content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_empty);
    browsingLayout->addWidget(m_content, 1);
    m_pages->addWidget(browsing);

    connect(m_state, &FinderDrawerView::changed, this, [this] {
        QMetaObject::invokeMethod(this, &FinderDrawerViewWidget::rebuild, Qt::QueuedConnection);
    });
    m_notifications.observe(FinderDrawerController::willShowNotification, &m_observerContext,
                            [this](const Notification&) { takeFoldersBeforeShow(); });
    takeFoldersBeforeShow();
    rebuild();
}

FinderDrawerViewWidget::~FinderDrawerViewWidget()
{
    m_notifications.removeObservers(&m_observerContext);
}

void FinderDrawerViewWidget::takeFoldersBeforeShow()
{
    FinderDrawerView& state = *m_state;
    if (FinderDrawerLinkMode::folderURL && FinderDrawerLinkMode::folderURL->isLocalFile()) {
        const QString path = standardizedPath(*FinderDrawerLinkMode::folderURL);
        const QString id = QStringLiteral("link:") + path;
        if (!state.linkFolder || state.linkFolder->id != id) {
            FinderDrawerFolder link;
            link.id = id;
            link.name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
            link.url = QUrl::fromLocalFile(path);
            state.linkFolder = link;
            state.navigationStacks.remove(id);
            state.refreshFolder(link, id);
        }
        state.linkFileURL = FinderDrawerLinkMode::fileURL;
        state.focusedRootFolderID = id;
    } else if (state.linkFolder) {
        state.linkFolder.reset();
        state.linkFileURL.reset();
        state.focusedRootFolderID.reset();
    }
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
    Q_EMIT state.changed();
}

void FinderDrawerViewWidget::rebuild()
{
    FinderDrawerView& state = *m_state;
    const FinderDrawerView::Presentation presentation = state.presentation();
    if (presentation == FinderDrawerView::Presentation::folded) {
        if (m_search->parentWidget() != m_foldedSearchSlot)
            m_foldedSearchSlot->layout()->addWidget(m_search);
        m_pages->setCurrentIndex(0);
        rebuildFolded();
        return;
    }
    if (m_search->parentWidget() != m_browsingSearchSlot)
        m_browsingSearchSlot->layout()->addWidget(m_search);
    m_pages->setCurrentIndex(1);
    const std::optional<FinderDrawerFolder> focused = state.focusedRootFolder();
    m_back->setVisible(focused.has_value() && !state.isLinkMode());
    m_foldButton->setVisible(!state.isLinkMode());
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
    }
}

void FinderDrawerViewWidget::rebuildFolded()
{
    m_places->clear();
    const QColor ink = palette().color(QPalette::WindowText);
    const QIcon folder = QuaymarkIcons::icon(QStringLiteral("folder"), 18, ink);
    for (const FinderDrawerFolder& root : m_state->orderedFolders())
        m_places->addItem(new QListWidgetItem(folder, root.name));
    m_unfold->setEnabled(!m_state->isUnfolding);
}

void FinderDrawerViewWidget::rebuildColumns()
{
    FinderDrawerView& state = *m_state;
    // The old columns go without telling the hover filter: it reads the columns on show.
    if (QWidget* old = m_columnsScroll->takeWidget()) {
        for (QFrame* column : old->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
            column->removeEventFilter(this);
        m_columns = nullptr;
        delete old;
    }
    auto* grid = new QWidget;
    auto* rowsLayout = new QVBoxLayout(grid);
    rowsLayout->setContentsMargins(16, 12, 12, 12);
    rowsLayout->setSpacing(int(FinderDrawerView::kTiledSpacing));
    const QList<QList<FinderDrawerFolder>> rows = FinderDrawerView::tiledRows(state.displayedRootFolders());
    const double available = std::max(1, m_columnsScroll->viewport()->height() - 24);
    const double rowHeight = FinderDrawerView::tiledRowHeight(available, rows.size());
    const double width = state.sharedColumnWidth();
    for (const QList<FinderDrawerFolder>& row : rows) {
        auto* rowWidget = new QWidget(grid);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(int(FinderDrawerView::kTiledSpacing));
        rowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (const FinderDrawerFolder& root : row)
            rowLayout->addWidget(makeColumn(root, width, rowHeight));
        rowsLayout->addWidget(rowWidget);
    }
    rowsLayout->addStretch(1);
    m_columns = grid;
    m_columnsScroll->setWidget(grid);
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
    column->installEventFilter(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(column);
    header->setObjectName(QStringLiteral("finderDrawerColumnHeader"));
    header->setFixedHeight(int(FinderDrawerView::kColumnHeaderHeight));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#finderDrawerColumnHeader { background: rgba(128, 128, 128, 10); border-radius: 8px; }"));
    auto* headerLayout = new QHBoxLayout(header);
    const int padding = int(FinderDrawerView::kColumnHorizontalPadding);
    headerLayout->setContentsMargins(padding, 0, padding, 0);
    headerLayout->setSpacing(8);
    auto* icon = new QLabel(header);
    const int iconSize = int(FinderDrawerView::kHeaderIconSize);
    const QString symbol = root.id == FinderDrawerFolder::spotlightID ? QStringLiteral("magnifyingglass") : QStringLiteral("folder");
    icon->setPixmap(QuaymarkIcons::icon(symbol, iconSize, palette().color(QPalette::WindowText)).pixmap(iconSize, iconSize));
    headerLayout->addWidget(icon);
    auto* title = new QLabel(shown.name, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerLayout->addWidget(title, 1);
    layout->addWidget(header);
    auto* list = new QListWidget(column);
    list->setObjectName(QStringLiteral("finderDrawerColumnList"));
    list->setFrameShape(QFrame::NoFrame);
    // Dimmed, the list fades into the drawer, not into a backdrop of its own.
    list->setAttribute(Qt::WA_TranslucentBackground);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list->setIconSize(QSize(16, 16));
    fillList(list, root, shown);
    auto* opacity = new QGraphicsOpacityEffect(list);
    opacity->setOpacity(state.isFileListDimmed(root, shown) ? FinderDrawerView::kDimmedFileListOpacity : 1.0);
    list->setGraphicsEffect(opacity);
    layout->addWidget(list, 1);
    return column;
}

void FinderDrawerViewWidget::fillList(QListWidget* list, const FinderDrawerFolder& root, const FinderDrawerFolder& shown)
{
    FinderDrawerView& state = *m_state;
    const QColor ink = palette().color(QPalette::WindowText);
    const QIcon folderIcon = QuaymarkIcons::icon(QStringLiteral("folder"), 16, ink);
    const QIcon fileIcon = QuaymarkIcons::icon(QStringLiteral("doc"), 16, ink);
    QList<FinderDrawerFileItem> items;
    for (const FinderDrawerFileItem& item : state.sortedItems(shown))
        if (state.matchesSearch(item))
            items.append(item);
    items += state.focusedSpotlightExtras(root);
    for (const FinderDrawerFileItem& item : items) {
        auto* entry = new QListWidgetItem(item.isDirectory ? folderIcon : fileIcon, finderEntryText(item));
        entry->setData(kFinderViewItemIDRole, item.id);
        list->addItem(entry);
        entry->setSelected(state.selectedItemIDs.contains(item.id));
    }
    if (items.isEmpty()) {
        const bool loading = state.loadingFolderPaths.contains(shown.id);
        auto* placeholder = new QListWidgetItem(
            loading ? QuaymarkL10n::string(QStringLiteral("finder.sidebar.loading"), QStringLiteral("Loading…"))
            : state.trimmedSearchText().isEmpty()
                ? QuaymarkL10n::string(QStringLiteral("finder.folder.empty"), QStringLiteral("This folder is empty"))
                : QuaymarkL10n::string(QStringLiteral("finder.search.noMatches"), QStringLiteral("No Matches")));
        placeholder->setFlags(Qt::NoItemFlags);
        list->addItem(placeholder);
    }
    if (m_fileListActions)
        new FinderDrawerListWidgetFileActions(list, kFinderViewItemIDRole, items, root, shown, [state = m_state](const auto& chosen) {
            if (!state)
                return;
            state->selection.clear();
            state->selectedItemIDs.clear();
            for (const FinderDrawerFileItem& item : chosen) {
                state->selection.append(item.url);
                state->selectedItemIDs.insert(item.id);
            }
        }, *m_fileListActions);
    const QString rootID = root.id;
    connect(list, &QListWidget::itemClicked, this, [this, rootID, items](QListWidgetItem* entry) {
        const QString id = entry->data(kFinderViewItemIDRole).toString();
        for (const FinderDrawerFileItem& item : items) {
            if (item.id != id)
                continue;
            for (const FinderDrawerFolder& candidate : m_state->displayedRootFolders())
                if (candidate.id == rootID)
                    activate(candidate, item);
            return;
        }
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, items](QListWidgetItem* entry) {
        const QString id = entry->data(kFinderViewItemIDRole).toString();
        for (const FinderDrawerFileItem& item : items)
            if (item.id == id && !item.isDirectory)
                m_state->open({item.url});
    });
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
    auto* list = new QListWidget(pane);
    list->setObjectName(QStringLiteral("finderDrawerFocusedList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setIconSize(QSize(16, 16));
    fillList(list, root, shown);
    layout->addWidget(list, 1);
    static_cast<QHBoxLayout*>(m_focused->layout())->addWidget(pane, 0, Qt::AlignLeft);
    static_cast<QHBoxLayout*>(m_focused->layout())->addStretch(1);
}

bool FinderDrawerViewWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            m_state->moveSearchSelection(-1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            m_state->moveSearchSelection(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_state->openSelectedSearchResult();
            return true;
        case Qt::Key_Escape:
            if (!m_search->text().isEmpty())
                m_search->clear();
            else if (m_state->closeDrawer)
                m_state->closeDrawer();
            return true;
        default:
            break;
        }
    }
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
                auto* list = column->findChild<QListWidget*>();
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

void FinderDrawerViewWidget::setFileListActions(FinderDrawerListWidgetFileActions::Environment environment)
{
    m_fileListActions = std::move(environment);
    rebuild();
}

void FinderDrawerViewWidget::setOpenDefaultApps(std::function<void()> action)
{
    m_openDefaultApps = std::move(action);
    m_defaultApps->setVisible(bool(m_openDefaultApps));
}

QStringList FinderDrawerViewWidget::placeNames() const
{
    QStringList names;
    for (int i = 0; i < m_places->count(); ++i)
        names.append(m_places->item(i)->text());
    return names;
}

QStringList FinderDrawerViewWidget::columnTitles() const
{
    QStringList titles;
    if (m_pages->currentIndex() != 1 || m_content->currentIndex() != 1 || !m_columns)
        return titles;
    for (QFrame* column : m_columns->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
        titles.append(column->property(kFinderColumnTitleProperty).toString());
    return titles;
}

QString FinderDrawerViewWidget::focusedTitle() const
{
    if (m_pages->currentIndex() != 1 || m_content->currentIndex() != 2)
        return {};
    return m_title->text();
}

static QListWidget* finderListFor(QWidget* columns, QWidget* focused, bool focusedShown, const QString& title)
{
    if (title.isEmpty())
        return focusedShown ? focused->findChild<QListWidget*>(QStringLiteral("finderDrawerFocusedList")) : nullptr;
    if (!columns)
        return nullptr;
    for (QFrame* column : columns->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn")))
        if (column->property(kFinderColumnTitleProperty).toString() == title)
            return column->findChild<QListWidget*>(QStringLiteral("finderDrawerColumnList"));
    return nullptr;
}

QStringList FinderDrawerViewWidget::entryNames(const QString& columnTitle) const
{
    QStringList names;
    QListWidget* list = finderListFor(m_columns, m_focused, m_content->currentIndex() == 2, columnTitle);
    if (!list)
        return names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() != Qt::NoItemFlags)
            names.append(list->item(i)->text());
    return names;
}

QListWidget* FinderDrawerViewWidget::entryList(const QString& columnTitle) const
{
    return finderListFor(m_columns, m_focused, m_content->currentIndex() == 2, columnTitle);
}

} // namespace quaymark
