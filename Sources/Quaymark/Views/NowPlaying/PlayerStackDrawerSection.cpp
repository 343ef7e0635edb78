#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Trash/EmptyTrashIconProvider.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuickUtilityIcon.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {

const QuaymarkThemeColor kClearHistoryRed = QuaymarkThemeColor::plain(QColor(255, 59, 48));

QColor sectionTint(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A plain text button in the link colour; it never takes focus.
class SectionLinkButton final : public QAbstractButton {
public:
    SectionLinkButton(const QString& text, QFont font, QWidget* parent)
        : QAbstractButton(parent)
        , m_font(std::move(font))
    {
        setText(text);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(QuaymarkThemeColors::accentLink().resolve());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont m_font;
};

// The notice's rounded plate.
class SectionNoticePlate final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(sectionTint(QuaymarkSystemColors::label().resolve(), 0.04));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// A glyph of the icon table drawn in a colour, centred in its square.
class SectionGlyphView final : public QWidget {
public:
    SectionGlyphView(QString name, double pointSize, QuaymarkThemeColor color, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_size(pointSize)
        , m_color(std::move(color))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QuaymarkThemeBinding::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        PlayerGlyphs::paintSymbol(p, rect(), m_name, m_size, m_color.resolve());
    }

private:
    QString m_name;
    double m_size;
    QuaymarkThemeColor m_color;
};

void paintSectionClearIcon(QPainter& p, const QRectF& box, const QColor& color)
{
    const QRectF icon(box.center() - QPointF(6, 6), QSizeF(12, 12));
    const std::optional<QImage>& broom = EmptyTrashIconProvider::image();
    if (!broom) {
        PlayerGlyphs::paintSymbol(p, icon, QStringLiteral("paintbrush"), 12, color);
        return;
    }
    QImage tinted = broom->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter t(&tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), color);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(icon, tinted);
    p.restore();
}

void clearSectionLayout(QLayout* layout)
{
    while (layout->count() > 0)
        delete layout->takeAt(0);
}

} // namespace

// MARK: Content

PlayerStackDrawerSectionContent PlayerStackDrawerSectionContent::make(const QList<NowPlayingInfo>& drawerItems,
                                                                      const QList<NowPlayingInfo>& recentItems,
                                                                      const QList<NowPlayingInfo>& nowPlayingItems,
                                                                      const std::optional<QString>& frontNowPlayingID,
                                                                      const std::optional<QString>& lastBlockedSource)
{
    PlayerStackDrawerSectionContent content;
    content.showsFullEmptyState = drawerItems.isEmpty() && recentItems.isEmpty();
    content.noticeSourceKey = lastBlockedSource;
    content.emptyStateHeight = lastBlockedSource ? 304 : 350;
    std::optional<QString> frontID;
    if (!nowPlayingItems.isEmpty())
        frontID = PlayerStackDrawer::ordered(nowPlayingItems, frontNowPlayingID).first().id;
    for (const NowPlayingInfo& item : drawerItems)
        content.current.append({item, frontID && item.id == *frontID});
    content.history = recentItems;
    content.offersClearHistory = !recentItems.isEmpty();
    return content;
}

PlayerStackDrawerSectionContent PlayerStackDrawerSectionContent::make(const AppState& state)
{
    return make(state.drawerPlayerItems(), state.recentPlayerItems(), state.nowPlayingItems(), state.frontNowPlayingID(),
                state.lastBlockedPlayerSource());
}

// MARK: Section

PlayerStackDrawerSection::PlayerStackDrawerSection(PlayerDrawerEnvironment environment, Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_hooks(std::move(hooks))
{
    Q_ASSERT(m_environment.state);
    setObjectName(QStringLiteral("playerStackDrawerSection"));
    setFixedWidth(int(sectionWidth));
    const double f = panelFontSize();
    const QuaymarkThemeColor& secondary = QuaymarkSystemColors::secondaryLabel();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Title row: icon, title, spacer, the actions when there are some.
    m_titleRow = new QWidget(this);
    m_titleRow->setFixedHeight(int(titleRowHeight));
    auto* titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(8, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(new DrawerTitleIcon(PlayerStackDrawer::icon(), m_titleRow), 0, Qt::AlignVCenter);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("player.title"), QStringLiteral("Now Playing")), m_titleRow);
    m_title->setObjectName(QStringLiteral("playerDrawerTitle"));
    m_title->setFont(QuaymarkFont::system(std::max(f + 4, 12.0), QFont::DemiBold));
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addWidget(m_titleRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("playerDrawerColumn"));
    auto* content = new QVBoxLayout(m_column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    content->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_column);
    // The drawer's glass shows through (the scroll view fills what it is given by default).
    m_column->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // The full empty state.
    m_emptyState = new QWidget(m_column);
    m_emptyState->setObjectName(QStringLiteral("playerDrawerEmptyState"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 30);
    empty->setSpacing(14);
    empty->addStretch(1);
    auto* glyph = new SectionGlyphView(QStringLiteral("audio-lines"), 44, QuaymarkSystemColors::tertiaryLabel(), m_emptyState);
    glyph->setFixedSize(64, 64);
    empty->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* emptyTitle = new QLabel(QuaymarkL10n::string(QStringLiteral("player.empty.title"), QStringLiteral("Nothing Playing")),
                                  m_emptyState);
    emptyTitle->setFont(QuaymarkFont::system(std::max(f, 10.0), QFont::Medium));
    QuaymarkThemeBinding::setColor(emptyTitle, QPalette::WindowText, secondary);
    empty->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_emptyState->setAccessibleName(emptyTitle->text());
    content->addWidget(m_emptyState);

    // The two sections.
    m_sections = new QWidget(m_column);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    const QFont headerFont = QuaymarkFont::system(std::max(f - 2, 8.0), QFont::DemiBold);
    const auto makeHeader = [&](const QString& text, PlayerIconButton** clear) {
        auto* row = new QWidget(m_sections);
        row->setFixedHeight(22);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 0, 0, 0);
        layout->setSpacing(4);
        auto* label = new QLabel(text, row);
        label->setFont(headerFont);
        QuaymarkThemeBinding::setColor(label, QPalette::WindowText, secondary);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        if (clear) {
            *clear = new PlayerIconButton([](QPainter& p, const QRectF& box, const QColor& c) { paintSectionClearIcon(p, box, c); }, row);
            (*clear)->setObjectName(QStringLiteral("playerClearHistory"));
            (*clear)->setFixedSize(20, 20);
            (*clear)->setHoverEffect({secondary, kClearHistoryRed, true});
            quaymarkTip(*clear, QuaymarkL10n::string(QStringLiteral("player.clearRecent"), QStringLiteral("Clear History")));
            layout->addWidget(*clear, 0, Qt::AlignVCenter);
            layout->addSpacing(15);
        }
        return std::pair(row, label);
    };
    const QFont emptyFont = QuaymarkFont::system(std::max(f - 2, 8.0), QFont::Normal);
    const auto makeEmptyLine = [&](const QString& text) {
        auto* label = new QLabel(text, m_sections);
        label->setFont(emptyFont);
        label->setContentsMargins(10, 0, 0, 0);
        label->setFixedHeight(40);
        QuaymarkThemeBinding::setColor(label, QPalette::WindowText, QuaymarkSystemColors::tertiaryLabel());
        return label;
    };
    const auto makeList = [&] {
        auto* list = new QWidget(m_sections);
        auto* layout = new QVBoxLayout(list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        return list;
    };

    auto* current = new QWidget(m_sections);
    auto* currentColumn = new QVBoxLayout(current);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(0);
    auto [currentHeaderRow, currentHeader] =
        makeHeader(QuaymarkL10n::string(QStringLiteral("player.section.current"), QStringLiteral("Current")), nullptr);
    m_currentHeader = currentHeader;
    currentColumn->addWidget(currentHeaderRow);
    m_currentEmpty = makeEmptyLine(
        QuaymarkL10n::string(QStringLiteral("player.section.current.empty"), QStringLiteral("Nothing playing")));
    currentColumn->addWidget(m_currentEmpty);
    m_currentList = makeList();
    currentColumn->addWidget(m_currentList);
    sections->addWidget(current);

    auto* history = new QWidget(m_sections);
    auto* historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(0);
    auto [historyHeaderRow, historyHeader] =
        makeHeader(QuaymarkL10n::string(QStringLiteral("player.section.history"), QStringLiteral("History")), &m_clear);
    m_historyHeader = historyHeader;
    historyColumn->addWidget(historyHeaderRow);
    m_historyEmpty = makeEmptyLine(
        QuaymarkL10n::string(QStringLiteral("player.section.history.empty"), QStringLiteral("No history yet")));
    historyColumn->addWidget(m_historyEmpty);
    m_historyList = makeList();
    historyColumn->addWidget(m_historyList);
    sections->addWidget(history);
    content->addWidget(m_sections);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_environment.state->clearRecentPlayers(); });

    // The notice of the source blocked last.
    m_notice = new SectionNoticePlate(m_column);
    m_notice->setObjectName(QStringLiteral("playerBlockedNotice"));
    m_notice->setFixedHeight(34);
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(10, 0, 10, 0);
    notice->setSpacing(8);
    const QFont noticeFont = QuaymarkFont::system(std::max(f - 2, 8.0), QFont::Normal);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(2);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setFont(noticeFont);
    QuaymarkThemeBinding::setColor(m_noticeText, QPalette::WindowText, secondary);
    m_noticeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    inner->addWidget(m_noticeText, 1);
    m_manage = new SectionLinkButton(QuaymarkL10n::string(QStringLiteral("player.blocked.manage"), QStringLiteral("Manage")),
                              noticeFont, m_notice);
    m_manage->setObjectName(QStringLiteral("playerBlockedManage"));
    inner->addWidget(m_manage);
    notice->addLayout(inner, 1);
    notice->addSpacing(4);
    m_undo = new SectionLinkButton(QuaymarkL10n::string(QStringLiteral("player.blocked.undo"), QStringLiteral("Undo")),
                            QuaymarkFont::system(std::max(f - 2, 8.0), QFont::DemiBold), m_notice);
    m_undo->setObjectName(QStringLiteral("playerBlockedUndo"));
    notice->addWidget(m_undo);
    connect(m_manage, &QAbstractButton::clicked, this, [this] {
        m_environment.state->setRevealsBlockedPlayerSources(true);
        if (m_hooks.openSettings)
            m_hooks.openSettings(SettingsCategory::dock);
    });
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_content.noticeSourceKey)
            m_environment.state->unblockPlayerSource(*m_content.noticeSourceKey);
    });
    content->addWidget(m_notice);
    content->addStretch(1);

    AppState* state = m_environment.state;
    for (auto signal : {&AppState::drawerPlayerItemsChanged, &AppState::recentPlayerItemsChanged,
                        &AppState::nowPlayingItemsChanged, &AppState::lastBlockedPlayerSourceChanged})
        connect(state, signal, this, [this] { reload(); });
    reload();
}

PlayerStackDrawerSection::~PlayerStackDrawerSection()
{
    // Gone with its drawer's content while on screen: no row stays recorded as expanded.
    PlayerStackDrawer::clearExpandedItem();
}

double PlayerStackDrawerSection::panelFontSize() const
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(this);
    return setting.value();
}

void PlayerStackDrawerSection::setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                                                std::function<void(const HorizontalAppHoverAction&)> perform)
{
    delete m_actions;
    if (actions.isEmpty())
        return;
    std::optional<HorizontalAppHoverActionsCard::PerformAction> performAction;
    if (perform)
        performAction = std::move(perform);
    auto* card = new HorizontalAppHoverActionsCard(actions, 0, 0, 8, false, true, std::move(performAction), [](bool) {},
                                                   m_titleRow);
    card->setObjectName(QStringLiteral("playerDrawerHeaderActions"));
    m_titleRow->layout()->addWidget(card);
    m_actions = card;
}

QList<PlayerDrawerRow*> PlayerStackDrawerSection::currentRows() const
{
    QList<PlayerDrawerRow*> rows;
    for (const auto& row : m_content.current)
        if (PlayerDrawerRow* widget = m_currentRows.value(row.item.id))
            rows.append(widget);
    return rows;
}

QList<PlayerRecentRow*> PlayerStackDrawerSection::historyRows() const
{
    QList<PlayerRecentRow*> rows;
    for (const NowPlayingInfo& item : m_content.history)
        if (PlayerRecentRow* widget = m_historyRows.value(item.id))
            rows.append(widget);
    return rows;
}

QStringList PlayerStackDrawerSection::visibleTexts() const
{
    QStringList texts;
    if (m_emptyState->isVisibleTo(this)) {
        texts.append(m_emptyState->accessibleName());
        return texts;
    }
    for (QLabel* label : {m_currentHeader, m_currentEmpty, m_historyHeader, m_historyEmpty})
        if (label->isVisibleTo(this))
            texts.append(label->text());
    return texts;
}

void PlayerStackDrawerSection::reload()
{
    m_content = PlayerStackDrawerSectionContent::make(*m_environment.state);
    const bool sections = !m_content.showsFullEmptyState;
    m_emptyState->setVisible(!sections);
    m_emptyState->setFixedHeight(int(m_content.emptyStateHeight));
    m_sections->setVisible(sections);
    m_currentEmpty->setVisible(m_content.current.isEmpty());
    m_currentList->setVisible(!m_content.current.isEmpty());
    m_historyEmpty->setVisible(m_content.history.isEmpty());
    m_historyList->setVisible(!m_content.history.isEmpty());
    m_clear->setVisible(m_content.offersClearHistory);
    syncCurrentRows();
    syncHistoryRows();

    m_notice->setVisible(m_content.noticeSourceKey.has_value());
    if (m_content.noticeSourceKey)
        m_noticeText->setText(QuaymarkL10n::format(QStringLiteral("player.blocked.notice"),
                                                   QStringLiteral("Blocked %@. In Settings:"),
                                                   m_environment.state->playerSourceDisplayName(*m_content.noticeSourceKey)));

    // The drawer follows the content height when the lists' lengths or the notice change.
    const bool changed = m_content.current.size() != m_shownCurrentCount ||
                         m_content.history.size() != m_shownHistoryCount || m_content.noticeSourceKey != m_shownNotice;
    m_shownCurrentCount = m_content.current.size();
    m_shownHistoryCount = m_content.history.size();
    m_shownNotice = m_content.noticeSourceKey;
    if (changed && m_hooks.requestFrameReconcile)
        m_hooks.requestFrameReconcile();
}

void PlayerStackDrawerSection::syncCurrentRows()
{
    const double f = panelFontSize();
    QHash<QString, PlayerDrawerRow*> kept;
    auto* layout = static_cast<QVBoxLayout*>(m_currentList->layout());
    clearSectionLayout(layout);
    for (const auto& row : std::as_const(m_content.current)) {
        PlayerDrawerRow* widget = m_currentRows.take(row.item.id);
        if (widget)
            widget->setItem(row.item, row.isFront);
        else
            widget = new PlayerDrawerRow(m_environment, row.item, row.isFront, f, m_currentList);
        layout->addWidget(widget);
        widget->show();
        kept.insert(row.item.id, widget);
    }
    // Later: the row may be the one whose button is being handled.
    for (PlayerDrawerRow* gone : std::as_const(m_currentRows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_currentRows = std::move(kept);
}

void PlayerStackDrawerSection::syncHistoryRows()
{
    const double f = panelFontSize();
    QHash<QString, PlayerRecentRow*> kept;
    auto* layout = static_cast<QVBoxLayout*>(m_historyList->layout());
    clearSectionLayout(layout);
    for (const NowPlayingInfo& item : std::as_const(m_content.history)) {
        PlayerRecentRow* widget = m_historyRows.take(item.id);
        if (widget)
            widget->setItem(item);
        else
            widget = new PlayerRecentRow(m_environment, item, f, m_historyList);
        layout->addWidget(widget);
        widget->show();
        kept.insert(item.id, widget);
    }
    for (PlayerRecentRow* gone : std::as_const(m_historyRows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_historyRows = std::move(kept);
}

void PlayerStackDrawerSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A reopened drawer starts with every row collapsed.
    PlayerStackDrawer::clearExpandedItem();
    for (PlayerDrawerRow* row : std::as_const(m_currentRows)) {
        row->hide();
        row->deleteLater();
    }
    m_currentRows.clear();
}

void PlayerStackDrawerSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_currentRows.isEmpty() && !m_content.current.isEmpty())
        reload();
}

} // namespace quaymark
