#include "Views/NowPlaying/PlayerWidgetView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerSingleWidgetView.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
constexpr double kStackCardCornerRadius = 16;
}

// MARK: Back layers

PanelCardStackBackLayers::PanelCardStackBackLayers(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("playerStackBackLayers"));
}

void PanelCardStackBackLayers::configure(int layerCount, double frontHeight, double peek)
{
    m_layerCount = layerCount;
    m_frontHeight = frontHeight;
    m_peek = peek;
    update();
}

void PanelCardStackBackLayers::paintEvent(QPaintEvent*)
{
    if (m_layerCount <= 0)
        return;
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        const double frontWidth = width() - m_peek * m_layerCount;
        for (int d = std::max(m_layerCount, 1); d >= 1; --d) {
            const double scaleY = 1 - 0.025 * d;
            const double h = m_frontHeight * scaleY;
            const QRectF card(m_peek * d, (m_frontHeight - h) / 2, frontWidth, h);
            QPainterPath shape;
            shape.addRoundedRect(card.adjusted(0.3, 0.3, -0.3, -0.3), kStackCardCornerRadius, kStackCardCornerRadius);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.fillPath(shape, Qt::black);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillPath(shape, (d == 1 ? QuaymarkThemeColors::playerStackMiddleBackground()
                                      : QuaymarkThemeColors::playerStackBackBackground())
                                  .resolve());
            p.setPen(QPen(QuaymarkThemeColors::playerBorder().resolve(), 0.6));
            p.drawPath(shape);
        }
        // Nothing shows through the front card.
        QPainterPath front;
        front.addRoundedRect(QRectF(0, 0, frontWidth, m_frontHeight), kStackCardCornerRadius, kStackCardCornerRadius);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillPath(front, Qt::black);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}

// MARK: Hit areas

// The stack icon and the hover strip: they report hover and do nothing on a click.
class PlayerWidgetView::HitArea : public QWidget {
public:
    HitArea(PlayerWidgetView& owner, bool drawsIcon, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
        , m_drawsIcon(drawsIcon)
    {
        setAttribute(Qt::WA_Hover);
        setContextMenuPolicy(Qt::PreventContextMenu);
        setAccessibleName(QuaymarkL10n::string(QStringLiteral("player.title"), QStringLiteral("Now Playing")));
    }
    double glyphSize = 12;

protected:
    void enterEvent(QEnterEvent*) override { m_owner.stackHoverChanged(true, this); }
    void leaveEvent(QEvent*) override { m_owner.stackHoverChanged(false, this); }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_drawsIcon)
            return;
        QPainter p(this);
        const QColor color = m_owner.isStackHovered() ? QuaymarkThemeColors::controlAccent().resolve()
                                                      : QuaymarkThemeColors::panelSecondaryText().opacity(0.58).resolve();
        PlayerGlyphs::paintSymbol(p, rect(), QStringLiteral("layers"), glyphSize, color);
    }

private:
    PlayerWidgetView& m_owner;
    bool m_drawsIcon;
};

// MARK: Widget

PlayerWidgetView::PlayerWidgetView(AppState& state, double stackPeek, double panelTrailingMargin,
                                   int maximumPeekLayers, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_stackPeek(stackPeek)
    , m_panelTrailingMargin(panelTrailingMargin)
    , m_maximumPeekLayers(maximumPeekLayers)
{
    setObjectName(QStringLiteral("playerWidget"));
    m_panelFontSize.setOwner(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_backLayers = new PanelCardStackBackLayers(this);
    auto* strip = new HitArea(*this, false, this);
    strip->setObjectName(QStringLiteral("playerStackHoverStrip"));
    m_hoverStrip = strip;
    connect(&m_state, &AppState::nowPlayingItemsChanged, this, [this] { rebuild(); });
    m_panelFontSize.observe(this, [this] {
        m_shownIDs.clear();
        rebuild();
    });
    rebuild();
}

QList<NowPlayingInfo> PlayerWidgetView::orderedPlayers() const
{
    QList<NowPlayingInfo> items = m_state.nowPlayingItems();
    if (items.isEmpty())
        items = {NowPlayingInfo::empty()};
    return PlayerStackDrawer::ordered(items, m_state.frontNowPlayingID());
}

PlayerCardMetrics PlayerWidgetView::collapsedMetrics(double trailingInset) const
{
    return PlayerStackDrawer::collapsedMetrics(m_state.settings(), m_panelFontSize.value(), trailingInset);
}

void PlayerWidgetView::rebuild()
{
    const QList<NowPlayingInfo> players = orderedPlayers();
    const QList<NowPlayingInfo> visible = players.mid(0, m_maximumPeekLayers + 1);
    const qsizetype n = std::max<qsizetype>(visible.size(), 1);
    const NowPlayingInfo front = visible.isEmpty() ? NowPlayingInfo::empty() : visible.first();
    QStringList ids;
    for (const NowPlayingInfo& item : visible)
        ids.append(item.id);

    m_inset = m_stackPeek * double(n - 1);
    const PlayerCardMetrics metrics = collapsedMetrics(m_inset);
    if (ids != m_shownIDs || !m_card) {
        // A new front item gets a fresh card.
        const bool frontChanged = m_shownIDs.value(0) != ids.value(0) || !m_card;
        m_shownIDs = ids;
        if (frontChanged) {
            delete m_card;
            m_card = new PlayerSingleWidgetView(m_state, front, false, m_inset, true, this);
            // The expanded card takes its room in the panel: the widget grows with it.
            connect(m_card, &PlayerSingleWidgetView::layoutHeightChanged, this, [this] {
                setFixedHeight(int(std::ceil(m_card->layoutHeight())));
                placeOverlays();
            });
            auto* icon = new HitArea(*this, true, m_card->cardContent());
            icon->setObjectName(QStringLiteral("playerStackIcon"));
            m_stackIcon = icon;
            if (isVisible())
                m_card->show();
        }
    }
    m_card->setItem(front);
    const double l = std::max(0.03 * metrics.width, metrics.panelFontSize - 3);
    if (auto* icon = static_cast<HitArea*>(m_stackIcon.data()))
        icon->glyphSize = std::clamp(l, 9.0, 10.0) + 3;
    m_backLayers->configure(int(n - 1), metrics.cardHeight(), m_stackPeek);
    m_backLayers->setVisible(n >= 2);
    m_hoverStrip->setVisible(n >= 2);
    setFixedHeight(int(std::ceil(m_card->layoutHeight())));
    placeOverlays();
}

void PlayerWidgetView::placeOverlays()
{
    if (!m_card)
        return;
    const PlayerCardMetrics metrics = collapsedMetrics(m_inset);
    const double cardWidth = std::max(width() - m_inset, 1.0);
    m_card->setGeometry(QRectF(0, 0, cardWidth, m_card->layoutHeight()).toRect());
    m_backLayers->setGeometry(rect());
    m_backLayers->lower();
    // The strip covers the peeking layers; the panel margin beside them lies outside this view.
    const double stripWidth = m_inset;
    m_hoverStrip->setGeometry(QRectF(width() - stripWidth, 0, stripWidth, metrics.cardHeight()).toRect());
    m_hoverStrip->raise();

    if (m_stackIcon) {
        const double W = metrics.width;
        const double l = std::clamp(std::max(0.03 * W, metrics.panelFontSize - 3), 9.0, 10.0);
        const double trailing = std::clamp(0.04 * W, 12.0, 16.0);
        if (m_card->isEmpty()) {
            const double h = std::clamp(0.135 * W, 32.0, 46.0);
            const double w = l + 12;
            const double top = (m_card->layoutHeight() - h) / 2;
            m_stackIcon->setGeometry(QRectF(cardWidth - (trailing - 4) - w, top, w, h).toRect());
        } else {
            const double w = std::clamp(0.07 * W, 24.0, 30.0);
            const QFontMetricsF title(QFont(QuaymarkFont::system(std::clamp(std::max(0.047 * W, metrics.panelFontSize), 12.0, 15.0),
                                                                 QFont::DemiBold)));
            const double top = std::clamp(0.025 * W, 9.0, 10.0);
            m_stackIcon->setGeometry(QRectF(cardWidth - trailing - w, top, w, std::ceil(title.height())).toRect());
        }
        m_stackIcon->raise();
    }
}

void PlayerWidgetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void PlayerWidgetView::stackHoverChanged(bool hovering, QWidget* source)
{
    if (m_isStackHovered != hovering) {
        m_isStackHovered = hovering;
        if (m_stackIcon)
            m_stackIcon->update();
    }
    if (m_stackHover && source)
        m_stackHover(hovering, QRect(source->mapToGlobal(QPoint(0, 0)), source->size()));
}

} // namespace quaymark
