#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerGeometryPolicy.hpp"
#include "Shortcuts/ShortcutKind.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/WebPreviews/WebShortcutPreviewState.hpp"
#include "Support/Style/PreviewCardSelection.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace quaymark {

namespace {

// The drawer's side inset, which the toolbar strip bleeds into.
constexpr double sectionSideInset = 10;
// The selection reaches this far outside a card; the grid's scroll area leaves room for it.
constexpr double selectionOutset = PreviewCardSelection::outset;


QString upperID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// MARK: Values

WebShortcutPreviewSection::Values WebShortcutPreviewSection::Values::compute(const QUuid& shortcutID, const AppState& state,
                                                                             ScreenRecordingEffectiveState recording,
                                                                             double availableWidth, double totalHeight)
{
    namespace S = WebShortcutPreviewState;
    Values v;
    const std::optional<ShortcutItem> shortcut = S::shortcut(shortcutID, state);
    v.pages = WebShortcutPreview::uniquePages(S::allTabs(shortcutID, state));
    const int pageCount = int(v.pages.size());
    v.captionHeight = WebShortcutPreview::singleTabCaptionHeight(v.pages, shortcut ? shortcut->title : QString());
    v.footerHeight = S::permissionFooterHeight(pageCount, state, recording);
    v.recentlyClosed = S::recentlyClosed(shortcutID, state);
    v.listColumns = pageCount > 0 ? WindowPreviewLayoutPolicy::layout(pageCount, availableWidth, listColumnsHeightBound).columns : 1;
    WindowPreviewRecentActivityMetrics metrics;
    if (!v.recentlyClosed.items.isEmpty())
        metrics.sectionItemCounts = {int(v.recentlyClosed.items.size())};
    v.naturalListHeight = WindowPreviewRecentActivityLayoutPolicy::naturalHeight(metrics, v.listColumns);
    v.listHeight = WindowPreviewDrawerGeometryPolicy::recentActivityHeight(totalHeight - v.footerHeight - v.captionHeight,
                                                                           v.naturalListHeight, std::max(pageCount, 1));
    const double gridMaximum =
        std::max(std::max(totalHeight - 10 - 10, 1.0) - v.footerHeight - v.captionHeight - v.listHeight, smallestGridHeight);
    v.grid = WindowPreviewLayoutPolicy::layout(pageCount, availableWidth, gridMaximum);
    if (v.pages.isEmpty())
        v.lockedBrowsers = S::lockedBrowserApps(state);
    v.height = v.listHeight + v.footerHeight + v.captionHeight
               + (v.pages.isEmpty() ? emptyBodyAllowance : v.grid.gridHeight + headerAllowance);
    return v;
}

// MARK: Section

WebShortcutPreviewSection::WebShortcutPreviewSection(QUuid shortcutID, AppState& state, std::optional<RunningAppInfo> app,
                                                     std::optional<QIcon> icon, Binding binding, QWidget* parent)
    : QWidget(parent)
    , m_shortcutID(shortcutID)
    , m_state(&state)
    , m_app(std::move(app))
    , m_icon(std::move(icon))
    , m_binding(std::move(binding))
{
    setObjectName(QStringLiteral("webShortcutPreviewSection"));

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(int(headerSpacing));
    m_pill = new WebAddressPill(nullptr, row);
    rowLayout->addWidget(m_pill, 1);
    if (m_app) {
        m_more = new PreviewHeaderMoreButton(*m_app, {}, [this] { return makeMenu(); },
                                             [this](bool open) {
                                                 if (m_binding.menuOpenChanged)
                                                     m_binding.menuOpenChanged(open);
                                             },
                                             row);
        rowLayout->addWidget(m_more);
    }
    HorizontalAppHoverAction close;
    close.id = upperID(m_shortcutID) + QStringLiteral(":closeAllTabs");
    close.help = QuaymarkL10n::string(QStringLiteral("webShortcut.closeAllTabs"), QStringLiteral("Close All Tabs"));
    close.role = HorizontalAppHoverAction::Role::quit;
    close.kind = HorizontalAppHoverAction::Symbol{QStringLiteral("power"), 0, true};
    close.action = [self = QPointer(this)] {
        if (self)
            self->closeAllTabs();
    };
    m_closeAll = new HorizontalAppHoverActionsCard({close}, 0, 0, 8, false, false, std::nullopt, {}, row);
    m_closeAll->setObjectName(QStringLiteral("webShortcutCloseAll"));
    m_closeAll->setToolTip(close.help);
    rowLayout->addWidget(m_closeAll);
    row->setFixedHeight(int(headerHeight));
    m_header = new WebPreviewToolbarBackground(row, sectionSideInset, topInset, this);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_grid = new PreviewCardSelectionCanvas;
    setClearScrollContent(m_scroll, m_grid);

    m_screenshotBar = new ScreenshotPermissionBar(recording(), panelFontSize(), false, [] {}, m_binding.requestScreenRecording, this);
    m_enableBar = new PreviewPermissionBar(QuaymarkL10n::string(QStringLiteral("permission.preview.enable"), QStringLiteral("Click to Enable Preview")),
                                           panelFontSize(),
                                           [self = QPointer(this)] {
                                               if (!self || !self->m_state)
                                                   return;
                                               self->m_state->requestBrowserProgramAccess(self->m_values.lockedBrowsers, std::nullopt);
                                           },
                                           this);
    m_enableBar->setObjectName(QStringLiteral("webShortcutEnablePreview"));
    m_iconCard = new PreviewEmptyIconCard(m_icon, QStringLiteral("globe"), [self = QPointer(this)] {
        if (self)
            self->openShortcut();
    }, this);
    m_iconCard->setObjectName(QStringLiteral("webShortcutIconCard"));
    m_list = new WindowPreviewRecentActivityList(this);

    // Every published change redraws, once per turn.
    const auto queue = [self = QPointer(this)] {
        if (!self || self->m_refreshQueued)
            return;
        self->m_refreshQueued = true;
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            self->m_refreshQueued = false;
            self->refresh();
        });
    };
    QObject::connect(&state, &AppState::changed, this, queue);
    QObject::connect(&state, &AppState::settingsChanged, this, queue);
    QObject::connect(&state, &AppState::browserTabSnapshotRevisionChanged, this, queue);
    QObject::connect(&state, &AppState::browserProgramAccessByIDChanged, this, queue);
    QObject::connect(&state, &AppState::runningAppsChanged, this, queue);
    if (BrowserClosedTabStore* store = BrowserClosedTabStore::shared()) {
        QObject::connect(store, &BrowserClosedTabStore::entriesChanged, this, queue);
        QObject::connect(store, &BrowserClosedTabStore::expandedShortcutIDChanged, this, queue);
    }
    refresh();
}

WebShortcutPreviewSection::~WebShortcutPreviewSection() = default;

QString WebShortcutPreviewSection::title() const
{
    const auto shortcut = m_state ? WebShortcutPreviewState::shortcut(m_shortcutID, *m_state) : std::nullopt;
    return shortcut ? shortcut->title : QString();
}

std::optional<QString> WebShortcutPreviewSection::domain() const
{
    const auto shortcut = m_state ? WebShortcutPreviewState::shortcut(m_shortcutID, *m_state) : std::nullopt;
    return shortcut ? WebShortcutPreview::host(shortcut->value) : std::nullopt;
}

ScreenRecordingEffectiveState WebShortcutPreviewSection::recording() const
{
    return m_binding.screenRecording ? m_binding.screenRecording() : ScreenRecordingEffectiveState::effective;
}

double WebShortcutPreviewSection::panelFontSize() const
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(this);
    return setting.value();
}

QWidget* WebShortcutPreviewSection::closeAllAction() const
{
    return m_closeAll->isVisibleTo(this) ? m_closeAll : nullptr;
}

std::optional<HorizontalAppHoverAction> WebShortcutPreviewSection::closeAllTabsAction() const
{
    const auto* card = qobject_cast<const HorizontalAppHoverActionsCard*>(m_closeAll);
    if (!closeAllAction() || !card || card->actions().isEmpty())
        return std::nullopt;
    return card->actions().first();
}

PreviewEmptyIconCard* WebShortcutPreviewSection::iconCard() const
{
    return m_iconCard->isVisibleTo(this) ? m_iconCard : nullptr;
}

ScreenshotPermissionBar* WebShortcutPreviewSection::screenshotBar() const
{
    return m_screenshotBar->isVisibleTo(this) ? m_screenshotBar : nullptr;
}

PreviewPermissionBar* WebShortcutPreviewSection::enablePreviewBar() const
{
    return m_enableBar->isVisibleTo(this) ? m_enableBar : nullptr;
}

WindowPreviewRecentActivityList* WebShortcutPreviewSection::recentlyClosedList() const
{
    return m_list->isVisibleTo(this) ? m_list : nullptr;
}

QMenu* WebShortcutPreviewSection::makeMenu()
{
    QMenu* menu = m_binding.appMenu && m_app ? m_binding.appMenu(*m_app) : nullptr;
    if (!menu)
        menu = new QMenu;
    else if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction* copy = menu->addAction(QuaymarkL10n::string(QStringLiteral("webShortcut.copyMarkdownLink"), QStringLiteral("Copy as Markdown Link")));
    copy->setObjectName(QStringLiteral("webShortcutCopyMarkdownLink"));
    const auto shortcut = m_state ? WebShortcutPreviewState::shortcut(m_shortcutID, *m_state) : std::nullopt;
    const auto url = shortcut ? ShortcutKinds::webURL(shortcut->value) : std::nullopt;
    copy->setEnabled(url.has_value());
    if (url) {
        const QString text = markdownLink(shortcut->title, url->toString());
        QObject::connect(copy, &QAction::triggered, this, [self = QPointer(this), text] {
            if (!self)
                return;
            if (self->m_binding.copyText)
                self->m_binding.copyText(text);
            else
                QApplication::clipboard()->setText(text);
        });
    }
    return menu;
}

void WebShortcutPreviewSection::refresh()
{
    if (!m_state)
        return;
    const double available = std::max(width() - 2 * sectionSideInset, 1.0);
    m_values = Values::compute(m_shortcutID, *m_state, recording(), available, std::max(height(), 1));
    QImage pillIcon;
    if (m_icon && !m_icon->isNull())
        pillIcon = m_icon->pixmap(QSize(32, 32)).toImage();
    m_pill->setContent(title(), domain(), false, pillIcon);
    rebuildCards();
    relayout();
    noteHeights();
}

void WebShortcutPreviewSection::rebuildCards()
{
    const QList<BrowserTabPreviewTarget>& pages = m_values.pages;
    const bool captions = m_values.captionHeight > 0 || pages.size() > 1;
    const double cardWidth = m_values.grid.cardWidth;
    // Cards of the same tab, width and caption stay (their pictures with them).
    QHash<QString, WebTabPreviewCard*> kept;
    for (WebTabPreviewCard* card : std::as_const(m_cards)) {
        if (card->showsCaption() == captions && card->width() == int(cardWidth) && !kept.contains(card->target().id)) {
            kept.insert(card->target().id, card);
        } else {
            card->hide();
            card->deleteLater();
        }
    }
    QList<WebTabPreviewCard*> cards;
    for (const BrowserTabPreviewTarget& page : pages) {
        if (WebTabPreviewCard* card = kept.take(page.id)) {
            card->setTarget(page);
            cards.append(card);
            continue;
        }
        WebTabPreviewCard::Actions actions;
        QPointer<WebShortcutPreviewSection> self(this);
        const QString id = page.id;
        actions.onHoverChange = [self, id](bool hovering) {
            if (self)
                self->cardHoverChanged(id, hovering);
        };
        const auto targetOf = [self, id]() -> std::optional<BrowserTabPreviewTarget> {
            if (!self)
                return std::nullopt;
            for (const WebTabPreviewCard* card : self->m_cards)
                if (card->target().id == id)
                    return card->target();
            return std::nullopt;
        };
        actions.activate = [self, targetOf] {
            if (const auto t = targetOf())
                self->activate(*t);
        };
        actions.close = [self, targetOf] {
            if (const auto t = targetOf())
                self->close(*t);
        };
        actions.reload = [self, targetOf] {
            if (const auto t = targetOf())
                self->reload(*t);
        };
        actions.copy = [self, targetOf] {
            if (const auto t = targetOf())
                self->copy(*t);
        };
        WebTabPreviewCard::Environment environment = m_binding.cards;
        environment.panelFontSize = panelFontSize();
        auto* card = new WebTabPreviewCard(page, cardWidth, captions, false, std::move(actions), std::move(environment), m_grid);
        card->show();
        cards.append(card);
    }
    for (WebTabPreviewCard* card : std::as_const(kept)) {
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
    if (m_hoveredID && std::none_of(m_cards.begin(), m_cards.end(), [&](auto* c) { return c->target().id == *m_hoveredID; }))
        m_hoveredID.reset();
    applyHighlight();
}

void WebShortcutPreviewSection::relayout()
{
    const Values& v = m_values;
    const double available = std::max(width() - 2 * sectionSideInset, 1.0);
    const bool hasPages = !v.pages.isEmpty();
    const bool locked = !hasPages && !v.lockedBrowsers.isEmpty();

    m_header->setGeometry(0, 0, width(), int(topInset + headerHeight + WebPreviewToolbarBackground::bottomBleed));
    m_closeAll->setVisible(hasPages);
    double y = topInset + headerHeight + columnSpacing;

    m_scroll->setVisible(hasPages);
    m_screenshotBar->setVisible(hasPages && v.footerHeight > 0);
    m_iconCard->setVisible(!hasPages);
    m_enableBar->setVisible(locked);
    if (hasPages) {
        const double cardHeight = WindowPreviewGridLayout::pictureHeight + (m_cards.isEmpty() || !m_cards.first()->showsCaption() ? 0 : WindowPreviewGridLayout::captionHeight);
        const int columns = std::max(v.grid.columns, 1);
        const int rows = int((m_cards.size() + columns - 1) / columns);
        const double contentHeight = rows * cardHeight + std::max(rows - 1, 0) * WindowPreviewGridLayout::spacing;
        for (int i = 0; i < m_cards.size(); ++i) {
            const int column = i % columns;
            const int row = i / columns;
            m_cards[i]->move(int(selectionOutset + column * (v.grid.cardWidth + WindowPreviewGridLayout::spacing)),
                             int(selectionOutset + row * (cardHeight + WindowPreviewGridLayout::spacing)));
        }
        const double shown = v.grid.gridHeight + v.captionHeight;
        m_grid->setFixedSize(int(available + 2 * selectionOutset), int(std::max(contentHeight, shown) + 2 * selectionOutset));
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setGeometry(int(sectionSideInset - selectionOutset), int(y - selectionOutset), int(available + 2 * selectionOutset),
                              int(shown + 2 * selectionOutset));
        if (!v.grid.requiresScroll)
            m_scroll->verticalScrollBar()->setValue(0);
        y += shown;
        if (v.footerHeight > 0) {
            m_screenshotBar->setState(recording(), panelFontSize());
            m_screenshotBar->setGeometry(int(sectionSideInset), int(y + bodySpacing), int(available), int(PreviewPermissionBar::barHeight));
            y += v.footerHeight;
        }
    } else {
        m_iconCard->setGeometry(int(sectionSideInset), int(y), int(available), int(iconCardHeight));
        y += iconCardHeight;
        if (locked) {
            m_enableBar->setContent(m_enableBar->text(), panelFontSize());
            m_enableBar->setGeometry(int(sectionSideInset), int(y + bodySpacing), int(available), int(PreviewPermissionBar::barHeight));
            y += v.footerHeight;
        }
    }

    WindowPreviewRecentActivityList::Content content;
    if (v.listHeight > 0) {
        WindowPreviewRecentActivitySection section;
        section.kind = WindowPreviewRecentActivityKind::recentlyClosed;
        for (const BrowserClosedTabStore::Entry& entry : v.recentlyClosed.items) {
            WindowPreviewRecentActivityItem item;
            item.id = entry.url;
            item.title = entry.title.isEmpty() ? entry.url : entry.title;
            item.kind = WindowPreviewRecentActivityKind::recentlyClosed;
            section.items.append(item);
        }
        content.sections = {section};
    }
    content.columns = v.listColumns;
    content.maximumHeight = v.listHeight;
    content.canExpand = v.recentlyClosed.canExpand;
    const BrowserClosedTabStore* store = BrowserClosedTabStore::shared();
    content.isExpanded = store && store->expandedShortcutID() == m_shortcutID;
    content.toggleExpanded = [self = QPointer(this)] {
        BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
        if (!self || !closed)
            return;
        closed->setExpandedShortcutID(closed->expandedShortcutID() == self->m_shortcutID ? std::nullopt
                                                                                         : std::optional(self->m_shortcutID));
    };
    content.faviconData = [](const WindowPreviewRecentActivityItem&) { return std::optional<QByteArray>(); };
    if (m_icon && !m_icon->isNull())
        content.iconImage = m_icon->pixmap(QSize(32, 32)).toImage();
    content.perform = [self = QPointer(this)](const WindowPreviewRecentActivityItem& item) {
        if (!self)
            return;
        const QList<BrowserClosedTabStore::Entry> items = self->m_values.recentlyClosed.items;
        const auto found = std::find_if(items.begin(), items.end(), [&](const auto& e) { return e.url == item.id; });
        if (found == items.end())
            return;
        const BrowserClosedTabStore::Entry entry = *found;
        if (self->m_binding.closeDrawer)
            self->m_binding.closeDrawer(true);
        if (self && self->m_binding.prepareForContentActivation)
            self->m_binding.prepareForContentActivation();
        if (BrowserClosedTabStore* closed = BrowserClosedTabStore::shared())
            closed->reopen(entry);
    };
    m_list->setContent(std::move(content));
    m_list->setVisible(v.listHeight > 0);
    m_list->setGeometry(int(sectionSideInset), int(y), int(available), int(std::max(v.listHeight, 1.0)));
}

void WebShortcutPreviewSection::applyHighlight()
{
    QList<QString> ids;
    std::optional<QString> current;
    for (const WebTabPreviewCard* card : std::as_const(m_cards)) {
        ids.append(card->target().id);
        if (!current && card->target().isActive)
            current = card->target().id;
    }
    m_highlightedID = WindowPreviewCardHighlightPolicy::highlightedID(ids, m_hoveredID, current);
    auto* grid = static_cast<PreviewCardSelectionCanvas*>(m_grid);
    grid->highlighted = nullptr;
    for (WebTabPreviewCard* card : std::as_const(m_cards)) {
        const bool on = m_highlightedID && card->target().id == *m_highlightedID;
        card->setHighlighted(on);
        if (on)
            grid->highlighted = card;
    }
    m_grid->update();
}

void WebShortcutPreviewSection::noteHeights()
{
    const Heights now{m_values.pages.size(), m_values.captionHeight, m_values.footerHeight, m_values.recentlyClosed.items.size()};
    const bool first = !m_lastHeights;
    const bool changed = m_lastHeights && *m_lastHeights != now;
    m_lastHeights = now;
    if (first || !changed)
        return;
    ++m_reconcileRequests;
    if (m_binding.requestFrameReconcile)
        m_binding.requestFrameReconcile();
}

void WebShortcutPreviewSection::cardHoverChanged(const QString& tabID, bool hovering)
{
    if (hovering)
        m_hoveredID = tabID;
    else if (m_hoveredID == tabID)
        m_hoveredID.reset();
    applyHighlight();
}

void WebShortcutPreviewSection::activate(const BrowserTabPreviewTarget& target)
{
    if (m_binding.closeDrawer)
        m_binding.closeDrawer(true);
    if (m_binding.prepareForContentActivation)
        m_binding.prepareForContentActivation();
    if (!m_state)
        return;
    const auto resolved = m_state->resolveBrowserTabPreviewTarget(target);
    if (!resolved)
        return;
    if (const ChromeTabInfo* chrome = resolved->asChrome())
        m_state->select(*chrome);
    else if (const GenericTabInfo* generic = resolved->asGeneric())
        m_state->select(*generic);
}

void WebShortcutPreviewSection::close(const BrowserTabPreviewTarget& target)
{
    const auto resolved = m_state ? m_state->resolveBrowserTabPreviewTarget(target) : std::nullopt;
    if (!resolved)
        return;
    if (const ChromeTabInfo* chrome = resolved->asChrome())
        m_state->close(*chrome);
    else if (const GenericTabInfo* generic = resolved->asGeneric())
        m_state->close(*generic);
}

void WebShortcutPreviewSection::reload(const BrowserTabPreviewTarget& target)
{
    const auto resolved = m_state ? m_state->resolveBrowserTabPreviewTarget(target) : std::nullopt;
    if (!resolved)
        return;
    if (const ChromeTabInfo* chrome = resolved->asChrome())
        m_state->reload(*chrome);
    else if (const GenericTabInfo* generic = resolved->asGeneric())
        m_state->reload(*generic);
}

QString WebShortcutPreviewSection::markdownLink(const QString& title, const QString& url)
{
    QString text = title.trimmed();
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return QStringLiteral("[ ") + text + QStringLiteral(" ](") + url + QLatin1Char(')');
}

void WebShortcutPreviewSection::copy(const BrowserTabPreviewTarget& target)
{
    if (!target.url) {
        if (m_binding.beep)
            m_binding.beep();
        else
            QApplication::beep();
        return;
    }
    const QString text = markdownLink(target.title, *target.url);
    if (m_binding.copyText) {
        m_binding.copyText(text);
        return;
    }
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void WebShortcutPreviewSection::closeAllTabs()
{
    if (!m_state)
        return;
    // Every tab of the site, duplicates too, as they are now.
    const QList<BrowserTabPreviewTarget> tabs = WebShortcutPreviewState::allTabs(m_shortcutID, *m_state);
    if (!tabs.isEmpty())
        m_state->close(tabs);
}

void WebShortcutPreviewSection::openShortcut()
{
    if (!m_state)
        return;
    const auto shortcut = WebShortcutPreviewState::shortcut(m_shortcutID, *m_state);
    if (!shortcut)
        return;
    m_state->launch(*shortcut);
    if (m_binding.closeDrawer)
        m_binding.closeDrawer(true);
}

void WebShortcutPreviewSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void WebShortcutPreviewSection::paintEvent(QPaintEvent*) {}

} // namespace quaymark
