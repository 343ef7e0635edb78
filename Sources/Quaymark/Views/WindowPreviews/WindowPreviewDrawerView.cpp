#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/DockTiles/DockUtilityItem.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/PreviewCardSelection.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Support/Widgets/SkeletonShimmer.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"
#include "Views/WindowPreviews/WindowPreviewScrollOffsetReporter.hpp"

#include <QGraphicsOpacityEffect>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

const QString drawerPlayersID = QStringLiteral("quaymark.utility.players");
const QString drawerVolumesID = QStringLiteral("quaymark.utility.volumes");
const QString drawerTrashID = QStringLiteral("quaymark.utility.trash");
const QString drawerWebsitePrefix = QStringLiteral("quaymark.website.");
const QString drawerLinkPrefix = QStringLiteral("quaymark.link.");

constexpr double drawerHeaderHeight = WindowPreviewGridLayout::headerHeight;
constexpr double drawerStackSpacing = WindowPreviewGridLayout::headerSpacing;
constexpr double drawerCardRadius = 10;
constexpr double drawerHeaderSpacing = 10;
// The Screen Recording bar with the stack's spacing above it.
constexpr double drawerBarHeight = 36;
// The selection decoration reaches this far outside a card; the scroll container leaves room for it.
constexpr double drawerSelectionOutset = PreviewCardSelection::outset;

std::optional<QUuid> drawerShortcutID(const QString& appID, const QString& prefix)
{
    if (!appID.startsWith(prefix))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QStringView(appID).mid(prefix.size()));
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

// MARK: Choices and sizes

WindowPreviewDrawerContent WindowPreviewDrawerContent::choose(const std::optional<QString>& appID)
{
    using Kind = WindowPreviewDrawerContentKind;
    if (!appID)
        return {Kind::windows, std::nullopt};
    if (*appID == drawerPlayersID)
        return {Kind::players, std::nullopt};
    if (*appID == drawerVolumesID)
        return {Kind::volumes, std::nullopt};
    if (auto id = drawerShortcutID(*appID, drawerWebsitePrefix))
        return {Kind::webShortcut, id};
    if (auto id = drawerShortcutID(*appID, drawerLinkPrefix))
        return {Kind::linkShortcut, id};
    if (*appID == drawerTrashID)
        return {Kind::trash, std::nullopt};
    return {Kind::windows, std::nullopt};
}

WindowPreviewDrawerLayout WindowPreviewDrawerLayout::compute(QSizeF drawer, int windowCount, double naturalRecentHeight,
                                                             bool showsScreenRecordingNotice)
{
    WindowPreviewDrawerLayout result;
    result.width = std::max(drawer.width() - 2 * inset, 1.0);
    result.columns = WindowPreviewGridLayout::layout(windowCount, result.width, columnHeightBound).columns;
    const double notice = showsScreenRecordingNotice ? screenRecordingNotice : 0;
    if (naturalRecentHeight >= recentMinimum) {
        const double reserve = windowCount < 2 ? gridReserveSingle : gridReserveMultiple;
        const double budget = std::max(std::max(drawer.height() - notice - 2 * inset, 1.0) - reserve, 0.0);
        const double height = std::min(budget, naturalRecentHeight);
        result.recentHeight = height < recentMinimum ? 0 : height;
    }
    result.contentHeight = std::max(drawer.height() - 2 * inset, 1.0) - result.recentHeight;
    result.windowSectionMaximumHeight = std::max(result.contentHeight, smallestGridHeight);
    return result;
}

// MARK: Grid canvas

// Holds the cards and draws the highlighted card's selection behind it, 5 points outside its edges.
// A change of highlight fades the old selection out and the new one in over 0.14 s where small
// animations are allowed; otherwise it is immediate.
class WindowPreviewGridCanvas final : public QWidget {
public:
    explicit WindowPreviewGridCanvas(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
        m_fade.setEasingCurve(QuaymarkMotion::smallAnimationCurve());
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toDouble();
            update();
        });
    }

    void setHighlighted(QWidget* card)
    {
        if (m_highlighted == card)
            return;
        m_previous = m_highlighted;
        m_highlighted = card;
        m_fade.stop();
        if (QuaymarkMotion::smallAnimationsAllowed()) {
            m_progress = 0;
            m_fade.start();
        } else {
            m_progress = 1;
        }
        update();
    }

    bool isAnimating() const { return m_fade.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_previous && m_progress < 1)
            paintSelection(painter, m_previous, 1 - m_progress);
        if (m_highlighted)
            paintSelection(painter, m_highlighted, m_progress);
    }

private:
    static void paintSelection(QPainter& painter, QWidget* card, double opacity)
    {
        if (card->isVisible())
            PreviewCardSelection::paint(painter, QRectF(card->geometry()), opacity);
    }

    QPointer<QWidget> m_highlighted;
    QPointer<QWidget> m_previous;
    QVariantAnimation m_fade;
    double m_progress = 1;
};

bool WindowPreviewDrawerView::isSelectionAnimating() const
{
    return m_grid->isAnimating();
}

// MARK: Loading placeholder

// A card-sized rounded tile with the loading shimmer, standing for the cards while the window list
// is read.
class WindowPreviewLoadingCard final : public QWidget {
public:
    explicit WindowPreviewLoadingCard(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_shimmer(new SkeletonShimmer(this))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(int(WindowPreviewGridLayout::cardWidthValue), int(WindowPreviewGridLayout::pictureHeight));
        setAccessibleName(QuaymarkL10n::string(QStringLiteral("windowPreview.loading"), QStringLiteral("Loading windows…")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), drawerCardRadius, drawerCardRadius);
        QColor base = QuaymarkSystemColors::label().resolve();
        base.setAlphaF(float(base.alphaF() * 0.08));
        m_shimmer->paint(painter, shape, base, width());
    }

private:
    SkeletonShimmer* m_shimmer;
};

// MARK: Drawer view

WindowPreviewDrawerView::WindowPreviewDrawerView(WindowPreviewSessionControl& session, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_callbacks(std::move(callbacks))
{
    auto* column = new QVBoxLayout(this);
    const int inset = int(WindowPreviewDrawerLayout::inset);
    const int outset = int(drawerSelectionOutset);
    // The grid's scroll container reaches 5 points past the content edges so a highlighted card's
    // selection is not clipped; the other rows take those 5 points back as margins. The section
    // keeps the inset above it as below.
    column->setContentsMargins(inset - outset, inset, inset - outset, inset);
    column->setSpacing(0);
    // The drawer sizes the view; the content never pushes it larger.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    m_header = new QWidget(this);
    m_header->setFixedHeight(int(drawerHeaderHeight));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(outset, 0, outset, 0);
    headerRow->setSpacing(int(drawerHeaderSpacing));
    m_title = new PreviewDrawerTitle(m_header);
    m_title->setObjectName(QStringLiteral("windowPreviewTitle"));
    headerRow->addWidget(m_title, 0);
    headerRow->addStretch(1);
    column->addWidget(m_header);

    column->addSpacing(int(drawerStackSpacing - drawerSelectionOutset));
    m_loading = new WindowPreviewLoadingCard(this);
    m_loading->setObjectName(QStringLiteral("windowPreviewLoading"));
    m_fallbackHost = new QWidget(this);
    auto* fallbackColumn = new QVBoxLayout(m_fallbackHost);
    fallbackColumn->setContentsMargins(outset, outset, outset, 0);
    fallbackColumn->setSpacing(0);
    fallbackColumn->setAlignment(Qt::AlignTop);
    fallbackColumn->addWidget(m_loading);
    column->addWidget(m_fallbackHost);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new WindowPreviewGridCanvas;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(outset, outset, outset, outset);
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_gridLayout->setSpacing(int(WindowPreviewGridLayout::spacing));
    setClearScrollContent(m_scroll, m_grid);
    m_gridFade = new EdgeFadeEffect(m_scroll);
    m_gridFade->setEnabled(false);
    m_scroll->setGraphicsEffect(m_gridFade);
    auto* reporter = new WindowPreviewScrollOffsetReporter([this] { return m_showsTopFade; },
                                                           [this](bool shows) {
                                                               m_showsTopFade = shows;
                                                               applyGridFade();
                                                           },
                                                           this);
    reporter->setScrollArea(m_scroll);
    QObject::connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateVisibleCards(); });
    column->addWidget(m_scroll);

    // The Screen Recording bar, 8 below the content; the recent-activity list under the section.
    m_barHost = new QWidget(this);
    auto* barRow = new QVBoxLayout(m_barHost);
    barRow->setContentsMargins(outset, int(drawerStackSpacing), outset, 0);
    barRow->setSpacing(0);
    m_bar = new ScreenshotPermissionBar(
        ScreenRecordingEffectiveState::unavailable, panelFontSize(), true,
        [session = QPointer<WindowPreviewSessionControl>(&m_session)] {
            if (!session)
                return;
            for (const WindowPreviewSnapshot& snapshot : session->snapshots())
                session->requestThumbnail(snapshot, false);
        },
        [this](const QString& feature, std::function<void()> onGranted) {
            if (m_callbacks.requestScreenRecording)
                m_callbacks.requestScreenRecording(feature, std::move(onGranted));
        },
        m_barHost);
    barRow->addWidget(m_bar);
    column->addWidget(m_barHost);
    auto* recentHost = new QWidget(this);
    auto* recentRow = new QVBoxLayout(recentHost);
    recentRow->setContentsMargins(outset, 0, outset, 0);
    recentRow->setSpacing(0);
    m_recent = new WindowPreviewRecentActivityList(recentHost);
    recentRow->addWidget(m_recent);
    column->addWidget(recentHost);
    column->addStretch(1);

    QuaymarkSetting<double> fontSetting(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSetting.setOwner(this);
    fontSetting.observe(this, [this] { reload(); });

    QObject::connect(&m_session, &WindowPreviewSessionControl::stateChanged, this, [this] { reload(); });
    QObject::connect(&m_session, &WindowPreviewSessionControl::windowRetitled, this, &WindowPreviewDrawerView::retitleCard);
    reload();
}

void WindowPreviewDrawerView::retitleCard(quint32 windowID)
{
    const QList<WindowPreviewSnapshot> snapshots = m_session.snapshots();
    const auto snapshot = std::find_if(snapshots.cbegin(), snapshots.cend(),
                                       [windowID](const WindowPreviewSnapshot& shown) { return shown.id == windowID; });
    const auto card = std::find_if(m_cards.cbegin(), m_cards.cend(),
                                   [windowID](const WindowPreviewCard* shown) { return shown->snapshot().id == windowID; });
    // A card of that window shows: it takes the title; anything else is drawn anew.
    if (snapshot == snapshots.cend() || card == m_cards.cend() || m_cards.size() != snapshots.size()) {
        reload();
        return;
    }
    (*card)->retitle(*snapshot);
}

WindowPreviewDrawerView::~WindowPreviewDrawerView()
{
    // The owner may be going too: it hears nothing more from this view (it holds the anchor
    // weakly). The session, which outlives the view, still learns that a menu left open closed.
    m_callbacks = {};
    // The list's functions point into its owner, which may be going as well.
    m_recentContent = {};
    m_recent->setContent({});
    delete m_more;
    m_more = nullptr;
    for (WindowPreviewCard* card : std::as_const(m_cards))
        card->onHoverChange = nullptr;
    setCardsOnScreen(false);
}

PreviewHeaderMoreButton* WindowPreviewDrawerView::moreButton() const
{
    return m_more && m_more->isVisibleTo(this) ? m_more : nullptr;
}

ScreenshotPermissionBar* WindowPreviewDrawerView::permissionBar() const
{
    return m_barHost->isVisibleTo(this) ? m_bar : nullptr;
}

QWidget* WindowPreviewDrawerView::loadingPlaceholder() const
{
    return m_loading->isVisibleTo(this) ? m_loading : nullptr;
}

void WindowPreviewDrawerView::setMenuProvider(PreviewHeaderMoreButton::MenuProvider provider)
{
    m_menuProvider = std::move(provider);
    if (m_more)
        m_more->setMenuProvider(m_menuProvider);
}

void WindowPreviewDrawerView::setRecentActivity(WindowPreviewRecentActivityList::Content content)
{
    m_recentContent = std::move(content);
    reload();
}

ScreenRecordingEffectiveState WindowPreviewDrawerView::screenRecordingState() const
{
    return m_callbacks.screenRecordingState ? m_callbacks.screenRecordingState() : ScreenRecordingEffectiveState::effective;
}

void WindowPreviewDrawerView::updateMoreButton()
{
    if (!m_app) {
        if (m_more) {
            if (m_callbacks.unregisterMenuAnchor)
                m_callbacks.unregisterMenuAnchor(m_more);
            // Later: a menu of it may still be closing.
            m_more->hide();
            m_more->deleteLater();
            m_more = nullptr;
        }
        return;
    }
    if (!m_more) {
        m_more = new PreviewHeaderMoreButton(
            *m_app, m_callbacks.appMenu, m_menuProvider,
            [this](bool open) {
                m_session.setAppMenuOpen(open);
                if (m_callbacks.menuOpenChanged)
                    m_callbacks.menuOpenChanged(open);
            },
            m_header);
        auto* row = static_cast<QHBoxLayout*>(m_header->layout());
        // After the title and the flexible space, before the quick actions.
        row->insertWidget(2, m_more, 0, Qt::AlignVCenter);
    }
    m_more->setApp(*m_app);
    m_more->setMenuProvider(m_menuProvider);
    if (m_callbacks.registerMenuAnchor)
        m_callbacks.registerMenuAnchor(m_more, m_app->id);
}

double WindowPreviewDrawerView::panelFontSize() const
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(this);
    return setting.value();
}

void WindowPreviewDrawerView::setPlacedApp(std::optional<RunningAppInfo> app)
{
    m_app = std::move(app);
    reload();
}

void WindowPreviewDrawerView::setHeaderTitle(const QString& title)
{
    m_headerTitle = title;
    if (m_utility)
        m_utility->setTitle(title);
    reload();
}

void WindowPreviewDrawerView::setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                                               std::function<void(const HorizontalAppHoverAction&)> perform)
{
    m_actions = actions;
    m_performAction = perform;
    if (m_players)
        m_players->setHeaderActions(actions, perform);
    if (m_utility)
        m_utility->setHeaderActions(actions, perform);
    if (m_volumes)
        m_volumes->setHeaderActions(actions, perform);
    retireWidget(m_headerActions); // its button may be handling the click that changed the actions
    m_headerActions = nullptr;
    // New-window actions belong to the tile's own card, not to the window drawer's header.
    QList<HorizontalAppHoverAction> shown;
    for (const HorizontalAppHoverAction& action : actions)
        if (action.role != HorizontalAppHoverAction::Role::newWindow)
            shown.append(action);
    if (shown.isEmpty())
        return;
    std::optional<HorizontalAppHoverActionsCard::PerformAction> performAction;
    if (perform)
        performAction = std::move(perform);
    auto* strip = new HorizontalAppHoverActionsCard(shown, 0, 0, 8, false, false, std::move(performAction), {}, m_header);
    strip->setObjectName(QStringLiteral("windowPreviewHeaderActions"));
    m_header->layout()->addWidget(strip);
    m_headerActions = strip;
}

PlayerStackDrawerSection* WindowPreviewDrawerView::playersContent() const
{
    return m_players && m_players->isVisibleTo(this) ? m_players : nullptr;
}

QList<HorizontalAppHoverAction> WindowPreviewDrawerView::headerActions() const
{
    const auto* strip = qobject_cast<const HorizontalAppHoverActionsCard*>(m_headerActions.data());
    return strip ? strip->actions() : QList<HorizontalAppHoverAction>{};
}

bool WindowPreviewDrawerView::placedAppQuit(const RunningAppInfo& placed, const QList<RunningAppInfo>& apps,
                                            bool processRunning)
{
    if (!placed.isRunning)
        return false;
    using Kind = WindowPreviewDrawerContentKind;
    const Kind kind = WindowPreviewDrawerContent::choose(placed.id).kind;
    if (kind != Kind::windows)
        return false;
    const bool listed = std::any_of(apps.begin(), apps.end(),
                                    [&placed](const RunningAppInfo& app) { return app.id == placed.id && app.isRunning; });
    return !listed && !processRunning;
}

void WindowPreviewDrawerView::screenRecordingDidChange()
{
    reload();
}

void WindowPreviewDrawerView::runningAppsDidChange(const QList<RunningAppInfo>& apps)
{
    if (!m_app)
        return;
    applyHighlight();
    if (!m_session.isDrawerVisible())
        return;
    const bool processRunning = m_callbacks.isProcessRunning && m_callbacks.isProcessRunning(m_app->pid);
    if (placedAppQuit(*m_app, apps, processRunning) && m_callbacks.closeDrawer)
        m_callbacks.closeDrawer();
}

QString WindowPreviewDrawerView::stateText() const
{
    if (m_loading->isVisibleTo(this))
        return m_loading->accessibleName();
    if (m_empty && m_empty->isVisibleTo(this))
        return m_empty->accessibleName();
    return {};
}

PreviewEmptyIconCard* WindowPreviewDrawerView::emptyCard() const
{
    return m_empty && m_empty->isVisibleTo(this) ? m_empty : nullptr;
}

void WindowPreviewDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reload();
}

void WindowPreviewDrawerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setCardsOnScreen(true);
}

void WindowPreviewDrawerView::hideEvent(QHideEvent* event)
{
    setCardsOnScreen(false);
    QWidget::hideEvent(event);
}

void WindowPreviewDrawerView::setCardsOnScreen(bool onScreen)
{
    m_cardsOnScreen = onScreen;
    updateVisibleCards();
}

void WindowPreviewDrawerView::updateVisibleCards()
{
    // Only cards inside the grid's scrolled window count as in view, so pictures are asked for
    // the cards on screen only.
    QHash<quint32, WindowPreviewSnapshot> inView;
    if (m_cardsOnScreen) {
        const int outset = int(drawerSelectionOutset);
        const QRect window(0, m_scroll->verticalScrollBar()->value(), int(m_layout.width) + 2 * outset,
                           int(std::ceil(m_gridGeometry.gridHeight)) + 2 * outset);
        for (WindowPreviewCard* card : std::as_const(m_cards))
            if (card->geometry().intersects(window))
                inView.insert(card->snapshot().id, card->snapshot());
    }
    for (auto it = m_visibleCards.cbegin(); it != m_visibleCards.cend(); ++it)
        if (!inView.contains(it.key()))
            m_session.thumbnailDidDisappear(it.value());
    for (auto it = inView.cbegin(); it != inView.cend(); ++it)
        if (!m_visibleCards.contains(it.key()))
            m_session.thumbnailDidAppear(it.value());
    m_visibleCards = inView;
}

void WindowPreviewDrawerView::applyFonts()
{
    // The header's icon is the session's; the title the placement's, else the session's name.
    m_title->setContent(m_session.targetIcon(), !m_headerTitle.isEmpty() ? m_headerTitle : m_session.targetName(), false,
                        panelFontSize());
}

void WindowPreviewDrawerView::updateRecentActivity()
{
    const bool shows = m_content.kind == WindowPreviewDrawerContentKind::windows;
    WindowPreviewRecentActivityList::Content content = m_recentContent;
    content.columns = m_layout.columns;
    content.maximumHeight = shows ? m_layout.recentHeight : 0;
    if (!shows)
        content.sections.clear();
    m_recent->setContent(std::move(content));
}

void WindowPreviewDrawerView::reload()
{
    m_content = WindowPreviewDrawerContent::choose(m_app ? std::optional<QString>(m_app->id) : std::nullopt);
    const bool showsWindows = m_content.kind == WindowPreviewDrawerContentKind::windows;
    const QList<WindowPreviewSnapshot> snapshots = m_session.snapshots();
    const int windowCount = m_session.isInventoryStable() ? static_cast<int>(snapshots.size()) : 0;

    // First match wins: loading, windows, the empty card, nothing at all.
    enum class Row { loading, windows, emptyCard, nothing };
    const bool running = !m_app || m_app->isRunning;
    const bool loading = m_session.isLoading() || !m_session.isInventoryStable();
    const bool showsEmptyState = m_session.selectedAppID().has_value() && !loading && snapshots.isEmpty();
    Row row = Row::nothing;
    if (running && loading)
        row = Row::loading;
    else if (running && !snapshots.isEmpty())
        row = Row::windows;
    else if (!running || showsEmptyState)
        row = Row::emptyCard;
    if (!showsWindows)
        row = Row::nothing;

    // The bar shows for a running application whose windows cannot be captured now.
    const ScreenRecordingEffectiveState recording = screenRecordingState();
    const bool showsBar = row != Row::nothing && running && recording != ScreenRecordingEffectiveState::effective;
    const double barHeight = showsBar ? drawerBarHeight : 0;

    // The list's natural height depends on the columns, which the width alone decides.
    const QSizeF drawer(size());
    const int columns = WindowPreviewDrawerLayout::compute(drawer, windowCount, 0, showsBar).columns;
    WindowPreviewRecentActivityMetrics metrics;
    if (showsWindows)
        for (const WindowPreviewRecentActivitySection& section : m_recentContent.sections)
            metrics.sectionItemCounts.append(int(section.items.size()));
    const double naturalRecent = WindowPreviewRecentActivityLayoutPolicy::naturalHeight(metrics, columns);
    m_layout = WindowPreviewDrawerLayout::compute(drawer, windowCount, naturalRecent, showsBar);

    m_header->setVisible(row != Row::nothing);
    if (row != Row::nothing) {
        applyFonts();
        updateMoreButton();
    }
    if (row == Row::emptyCard)
        rebuildEmptyCard();
    else if (m_empty)
        m_empty->setVisible(false);
    m_loading->setVisible(row == Row::loading);
    m_fallbackHost->setVisible(row == Row::loading || row == Row::emptyCard);
    m_scroll->setVisible(row == Row::windows);
    m_bar->setState(recording, panelFontSize());
    m_barHost->setVisible(showsBar);
    // The grid's scroll container already reaches 5 points below the cards.
    const int barGap = int(drawerStackSpacing - (row == Row::windows ? drawerSelectionOutset : 0));
    m_barHost->layout()->setContentsMargins(int(drawerSelectionOutset), barGap, int(drawerSelectionOutset), 0);
    m_barHost->setFixedHeight(barGap + int(ScreenshotPermissionBar::barHeight));
    rebuildCards(row == Row::windows ? snapshots : QList<WindowPreviewSnapshot>(), barHeight);
    switch (row) {
    case Row::loading:
    case Row::emptyCard:
        m_sectionHeight = drawerHeaderHeight + drawerStackSpacing + WindowPreviewGridLayout::pictureHeight + barHeight;
        break;
    case Row::windows: m_sectionHeight = m_gridGeometry.gridHeight + drawerHeaderHeight + drawerStackSpacing + barHeight; break;
    case Row::nothing: m_sectionHeight = 0; break;
    }
    updateRecentActivity();
    updatePlayersContent();
    updateUtilityContent();
    updateVolumesContent();
    updateLinkContent();
    updateWebContent();
}

void WindowPreviewDrawerView::updatePlayersContent()
{
    const bool shows = m_content.kind == WindowPreviewDrawerContentKind::players && m_callbacks.makePlayersContent;
    if (shows && !m_players) {
        m_players = m_callbacks.makePlayersContent(this);
        if (m_players)
            m_players->setHeaderActions(m_actions, m_performAction);
    }
    if (!m_players)
        return;
    // Beside the drawer's edge, 10 in, over the whole height but the bottom inset.
    const int inset = int(WindowPreviewDrawerLayout::inset);
    m_players->setGeometry(inset, 0, int(PlayerStackDrawerSection::sectionWidth), std::max(height() - inset, 1));
    m_players->setVisible(shows);
    if (shows)
        m_players->raise();
}

WindowPreviewUtilityContent* WindowPreviewDrawerView::utilityContent() const
{
    return m_utility && m_utility->isVisibleTo(this) ? m_utility : nullptr;
}

void WindowPreviewDrawerView::updateUtilityContent()
{
    const bool shows = DockUtility::item(m_app ? std::optional<QString>(m_app->id) : std::nullopt).has_value()
                       && m_callbacks.makeUtilityContent;
    if (shows && !m_utility) {
        m_utility = m_callbacks.makeUtilityContent(this);
        if (m_utility) {
            m_utility->setTitle(m_headerTitle);
            m_utility->setHeaderActions(m_actions, m_performAction);
        }
    }
    if (!m_utility)
        return;
    // 10 in from the drawer's sides; the section pads its own top.
    const int inset = int(WindowPreviewDrawerLayout::inset);
    m_utility->setGeometry(inset, 0, std::max(width() - 2 * inset, 1), std::max(height(), 1));
    m_utility->setVisible(shows);
    if (shows)
        m_utility->raise();
}

WindowPreviewUtilityContent* WindowPreviewDrawerView::volumesContent() const
{
    return m_volumes && m_volumes->isVisibleTo(this) ? m_volumes : nullptr;
}

void WindowPreviewDrawerView::updateVolumesContent()
{
    const bool shows = m_content.kind == WindowPreviewDrawerContentKind::volumes && m_callbacks.makeVolumesContent;
    if (shows && !m_volumes) {
        m_volumes = m_callbacks.makeVolumesContent(this);
        if (m_volumes)
            m_volumes->setHeaderActions(m_actions, m_performAction);
    }
    if (!m_volumes)
        return;
    // 10 in from the sides and the bottom, from the top edge down.
    const int inset = int(WindowPreviewDrawerLayout::inset);
    m_volumes->setGeometry(inset, 0, std::max(width() - 2 * inset, 1), std::max(height() - inset, 1));
    m_volumes->setVisible(shows);
    if (shows)
        m_volumes->raise();
}

QWidget* WindowPreviewDrawerView::linkContent() const
{
    return m_link && m_link->isVisibleTo(this) ? m_link.data() : nullptr;
}

void WindowPreviewDrawerView::updateLinkContent()
{
    const bool shows = m_content.kind == WindowPreviewDrawerContentKind::linkShortcut && m_content.shortcutID
                       && m_callbacks.makeLinkContent;
    // Another shortcut gets a section of its own.
    if (m_link && (!shows || m_linkShortcutID != m_content.shortcutID)) {
        m_link->hide();
        m_link->deleteLater();
        m_link = nullptr;
        m_linkShortcutID.reset();
    }
    if (shows && !m_link) {
        m_link = m_callbacks.makeLinkContent(*m_content.shortcutID, m_app ? m_app->icon : std::nullopt, this);
        m_linkShortcutID = m_content.shortcutID;
    }
    if (!m_link)
        return;
    // 10 in from the drawer's sides; the section pads its own top.
    const int inset = int(WindowPreviewDrawerLayout::inset);
    m_link->setGeometry(inset, 0, std::max(width() - 2 * inset, 1), std::max(height(), 1));
    m_link->setVisible(true);
    m_link->raise();
}

QWidget* WindowPreviewDrawerView::webContent() const
{
    return m_web && m_web->isVisibleTo(this) ? m_web.data() : nullptr;
}

void WindowPreviewDrawerView::updateWebContent()
{
    const bool shows = m_content.kind == WindowPreviewDrawerContentKind::webShortcut && m_content.shortcutID
                       && m_callbacks.makeWebContent;
    if (m_web && (!shows || m_webShortcutID != m_content.shortcutID)) {
        m_web->hide();
        m_web->deleteLater();
        m_web = nullptr;
        m_webShortcutID.reset();
    }
    if (shows && !m_web) {
        m_web = m_callbacks.makeWebContent(*m_content.shortcutID, m_app, this);
        m_webShortcutID = m_content.shortcutID;
    }
    if (!m_web)
        return;
    // The whole drawer: the section keeps its own insets and bleeds its toolbar to the edges.
    m_web->setGeometry(0, 0, std::max(width(), 1), std::max(height(), 1));
    m_web->setVisible(true);
    m_web->raise();
}

void WindowPreviewDrawerView::rebuildEmptyCard()
{
    std::optional<QIcon> icon = m_app ? m_app->icon : std::nullopt;
    const qint64 iconKey = icon ? icon->cacheKey() : 0;
    if (!m_empty || m_emptyIconKey != iconKey) {
        if (m_empty) {
            m_empty->hide();
            m_empty->deleteLater();
        }
        m_empty = new PreviewEmptyIconCard(std::move(icon), QStringLiteral("macwindow"), [this] { emptyCardPressed(); },
                                           m_fallbackHost);
        m_empty->setObjectName(QStringLiteral("windowPreviewEmpty"));
        m_fallbackHost->layout()->addWidget(m_empty);
        m_emptyIconKey = iconKey;
    }
    m_empty->setAccessibleName(QuaymarkL10n::string(QStringLiteral("windowPreview.empty"), QStringLiteral("No open windows")));
    m_empty->setVisible(true);
}

void WindowPreviewDrawerView::emptyCardPressed()
{
    // Without a record of the application there is nothing to bring forward.
    if (!m_app)
        return;
    if (m_callbacks.openApp)
        m_callbacks.openApp(*m_app);
}

void WindowPreviewDrawerView::applyGridFade()
{
    m_gridFade->setEnabled(m_gridGeometry.requiresScroll);
    if (m_gridGeometry.requiresScroll)
        PanelVerticalFade::apply(m_gridFade, m_scroll->height(), gridTopFade(), gridBottomFade());
}

void WindowPreviewDrawerView::applyHighlight()
{
    const QList<WindowPreviewSnapshot> snapshots = m_session.snapshots();
    QList<quint32> ids;
    std::optional<quint32> current;
    // The current window counts only while its application is the active one.
    const bool appActive = m_app && (m_callbacks.isAppActive ? m_callbacks.isAppActive(m_app->id) : m_app->isActive);
    for (const WindowPreviewSnapshot& snapshot : snapshots) {
        ids.append(snapshot.id);
        if (appActive && !current && snapshot.isCurrentWindow)
            current = snapshot.id;
    }
    // While the header's menu is open no card is highlighted.
    m_highlightedID = m_session.isAppMenuOpen() ? std::nullopt
                                                : WindowPreviewCardHighlightPolicy::highlightedID(ids, m_hoveredID, current);
    WindowPreviewCard* highlighted = nullptr;
    for (WindowPreviewCard* card : std::as_const(m_cards)) {
        const bool on = m_highlightedID && card->snapshot().id == *m_highlightedID;
        card->setHighlighted(on);
        if (on)
            highlighted = card;
    }
    m_grid->setHighlighted(highlighted);
}

void WindowPreviewDrawerView::rebuildCards(const QList<WindowPreviewSnapshot>& snapshots, double barHeight)
{
    bool sameIDs = snapshots.size() == m_cards.size();
    for (int i = 0; sameIDs && i < snapshots.size(); ++i)
        sameIDs = m_cards[i]->snapshot().id == snapshots[i].id;
    if (!sameIDs) {
        for (WindowPreviewCard* card : std::as_const(m_cards)) {
            m_gridLayout->removeWidget(card);
            card->onHoverChange = nullptr;
            card->deleteLater();
            card->hide();
        }
        m_cards.clear();
        for (const WindowPreviewSnapshot& snapshot : snapshots) {
            auto* card = new WindowPreviewCard(snapshot, m_grid);
            card->onActivate = [this, card] {
                const WindowPreviewSnapshot chosen = card->snapshot();
                if (m_callbacks.activate)
                    m_callbacks.activate(chosen);
                else
                    m_session.activate(chosen);
            };
            card->onHoverChange = [this, card](bool hovered) {
                const quint32 id = card->snapshot().id;
                // Only the card still named as hovered clears it.
                if (hovered)
                    m_hoveredID = id;
                else if (m_hoveredID == id)
                    m_hoveredID.reset();
                applyHighlight();
            };
            card->onAction = [this, card](WindowPreviewAction action) {
                const WindowPreviewSnapshot chosen = card->snapshot();
                if (m_callbacks.perform)
                    m_callbacks.perform(action, chosen);
                else
                    m_session.perform(action, chosen);
            };
            m_cards.append(card);
        }
    }

    const int count = static_cast<int>(snapshots.size());
    // The bar's height comes out of the grid's budget.
    const WindowPreviewGridLayout grid =
        WindowPreviewLayoutPolicy::layout(count, m_layout.width, m_layout.windowSectionMaximumHeight - barHeight);
    m_gridGeometry = grid;
    const QHash<quint32, QImage> thumbnails = m_session.thumbnails();
    const QHash<quint32, QString> pictureNotes = m_session.pictureNotes();
    const std::optional<WindowPreviewActionFailure> failure = m_session.actionFailure();
    const std::optional<QIcon> icon = m_app && m_app->icon ? m_app->icon : m_session.targetIcon();
    const double fontSize = panelFontSize();
    const bool relayout = !sameIDs || grid.columns != m_gridColumns;
    if (relayout && sameIDs)
        for (WindowPreviewCard* card : std::as_const(m_cards))
            m_gridLayout->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i) {
        WindowPreviewCard* card = m_cards[i];
        const WindowPreviewSnapshot& snapshot = snapshots[i];
        const std::optional<QImage> picture =
            thumbnails.contains(snapshot.id) ? std::optional<QImage>(thumbnails.value(snapshot.id)) : std::nullopt;
        card->setContent(snapshot, picture, icon, fontSize);
        card->setCardWidth(grid.cardWidth);
        card->setPictureNote(pictureNotes.value(snapshot.id));
        card->setActionNote(failure && failure->windowID == snapshot.id ? WindowPreviewCard::actionFailureText(*failure) : QString());
        card->setShowsCaption(count > 1);
        if (relayout)
            m_gridLayout->addWidget(card, i / grid.columns, i % grid.columns);
        card->show();
    }
    m_gridColumns = grid.columns;
    m_grid->adjustSize();
    m_gridLayout->activate();
    const int outset = int(drawerSelectionOutset);
    m_scroll->setFixedHeight(int(std::ceil(grid.gridHeight)) + 2 * outset);
    // At most the grid's width: a fixed width would hold the drawer's window at the width it had
    // when the cards were first laid out.
    m_scroll->setMinimumWidth(0);
    m_scroll->setMaximumWidth(int(m_layout.width) + 2 * outset);
    applyGridFade();
    applyHighlight();
    updateVisibleCards();
}

} // namespace quaymark
