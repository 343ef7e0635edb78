#include "Views/NowPlaying/PlayerSingleWidgetView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Formatting.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/VerticalRevealLayout.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/ProgressScrubber.hpp"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
constexpr double kPlayerCardCornerRadius = 16;
constexpr int kExpansionMilliseconds = 200;

bool animationsAllowed()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

QColor resolved(const QuaymarkThemeColor& color)
{
    return color.resolve();
}

// The panel's glass under the floating card's bottom edge, fading out downwards; takes no pointer.
class PlayerCardGlassFade : public QWidget {
public:
    explicit PlayerCardGlassFade(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("playerCardGlassFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (width() <= 0 || height() <= 0)
            return;
        const qreal ratio = devicePixelRatioF();
        QImage layer(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            const QuaymarkColorEnvironment environment = QuaymarkColorEnvironment::current();
            p.fillRect(rect(), QuaymarkGlassMaterial::fill(QuaymarkGlassMaterial::Kind::popover, environment));
            p.fillRect(rect(), QuaymarkGlassMaterial::tone(environment));
            // Black down to 8/17 of the height, then clear at the bottom.
            QLinearGradient mask(0, 0, 0, height());
            mask.setColorAt(0, Qt::black);
            mask.setColorAt(8.0 / 17.0, Qt::black);
            mask.setColorAt(1, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(rect(), mask);
        }
        QPainter(this).drawImage(QPointF(0, 0), layer);
    }
};
} // namespace

// The revealed controls: the full progress row with its times, then the control bar; placed in
// their section by its reveal layout, which slides them down from above as the section grows.
class PlayerSingleWidgetView::RevealedControls : public QWidget {
public:
    RevealedControls(PlayerSingleWidgetView& owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("playerRevealedControls"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_owner.isEmpty() || !m_owner.m_fullScrubber->isVisible())
            return;
        QPainter p(this);
        const PlayerCardMetrics m{std::max(double(m_owner.width()), 220.0), m_owner.m_panelFontSize.value(), m_owner.isExpanded()};
        p.setFont(QuaymarkFont::system(m.timeFontSize()));
        p.setPen(resolved(QuaymarkThemeColors::panelTertiaryText()));
        const QRect track = m_owner.m_fullScrubber->geometry();
        const double elapsed = m_owner.m_isDraggingProgress ? m_owner.m_draggedElapsed : m_owner.displayedElapsed();
        p.drawText(QRectF(m.horizontalInset(), track.top(), track.left() - m.horizontalInset(), track.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, Formatting::time(elapsed));
        p.drawText(QRectF(track.right(), track.top(), width() - m.horizontalInset() - track.right(), track.height()),
                   Qt::AlignRight | Qt::AlignVCenter, Formatting::time(m_owner.m_item.duration));
    }

private:
    PlayerSingleWidgetView& m_owner;
};

// The drawn card; hover is tracked over its whole (possibly expanded) rectangle.
class PlayerSingleWidgetView::Content : public QWidget {
public:
    Content(PlayerSingleWidgetView& owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("playerCardContent"));
    }

protected:
    void enterEvent(QEnterEvent*) override { m_owner.updateHoverState(true); }
    void leaveEvent(QEvent*) override { m_owner.updateHoverState(false); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath shape;
        shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kPlayerCardCornerRadius, kPlayerCardCornerRadius);
        if (m_owner.floats()) {
            // The floating card stands on an opaque surface with a soft shadow, under the panel's glass.
            for (int i = 1; i <= 4; ++i) {
                QPainterPath shadow;
                shadow.addRoundedRect(box.adjusted(2, 2 + i, -2, -1), kPlayerCardCornerRadius, kPlayerCardCornerRadius);
                p.fillPath(shadow, QColor(0, 0, 0, 8));
            }
            p.fillPath(shape, resolved(QuaymarkSystemColors::windowBackground()));
            p.save();
            p.setClipPath(shape);
            QuaymarkGlassMaterial::paint(p, box, kPlayerCardCornerRadius, QuaymarkGlassMaterial::Kind::popover,
                                         QuaymarkColorEnvironment::current());
            p.restore();
        }
        p.fillPath(shape, resolved(QuaymarkThemeColors::playerCardBackground()));
        p.setPen(QPen(resolved(QuaymarkThemeColors::playerBorder()), 0.6));
        p.drawPath(shape);

        const PlayerCardMetrics m = metrics();
        if (m_owner.isEmpty()) {
            const double h = m.emptyStripHeight();
            const QRectF glyph(m.horizontalInset(), m.verticalInset(), h, h);
            p.setOpacity(m_owner.isInertEmptyStrip() ? 0.65 : 1.0);
            PlayerGlyphs::paintSymbol(p, glyph, QStringLiteral("audio-lines"), h * 0.55,
                                      resolved(QuaymarkThemeColors::playerPrimaryText()));
            p.setOpacity(1);
            const double left = glyph.right() + m.contentSpacing();
            double right = width() - m.horizontalInset() - h - m.contentSpacing();
            if (m_owner.m_showsStackIndicator)
                right -= m.stackIndicatorReserve() + m.contentSpacing();
            QPainterPath line;
            line.addRoundedRect(QRectF(left, glyph.center().y() - 1.25, std::max(right - left, 0.0), 2.5), 1.25, 1.25);
            p.fillPath(line, resolved(QuaymarkThemeColors::playerProgressInactive()));
            return;
        }
    }

private:
    PlayerCardMetrics metrics() const
    {
        return {std::max(double(width()), 220.0), m_owner.m_panelFontSize.value(), m_owner.isExpanded()};
    }

    PlayerSingleWidgetView& m_owner;
};

PlayerSingleWidgetView::PlayerSingleWidgetView(AppState& state, NowPlayingInfo item, bool alwaysExpanded,
                                               double stackTrailingInset, bool showsStackIndicator, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_item(std::move(item))
    , m_alwaysExpanded(alwaysExpanded)
    , m_stackTrailingInset(stackTrailingInset)
    , m_showsStackIndicator(showsStackIndicator)
    , m_elapsedTick(QDateTime::currentDateTimeUtc())
{
    setObjectName(QStringLiteral("playerSingleWidget"));
    m_panelFontSize.setOwner(this);
    m_defaultPlayerAppPath.setOwner(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_content = new Content(*this, this);
    m_contentGuard = m_content;
    // The revealed section grows from 0 to its full height (uncovering downwards) while its
    // controls slide down from above within it; the section clips them.
    m_revealSection = new QWidget(m_content);
    m_revealSection->setObjectName(QStringLiteral("playerRevealSection"));
    m_revealLayout = new VerticalRevealLayout(m_revealSection);
    m_revealLayout->setSlidesContent(true);
    // The card sets the section's height itself; the layout only places the controls in it.
    m_revealLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_revealControls = new RevealedControls(*this, m_revealSection);
    m_revealLayout->addWidget(m_revealControls);
    m_glassFade = new PlayerCardGlassFade(this);
    m_glassFade->hide();
    m_artwork = new PlayerIconButton(
        [this](QPainter& p, const QRectF& box, const QColor&) {
            const PlayerCardMetrics m = estimatedMetrics();
            const double radius = m.artworkCornerRadius();
            QPainterPath clip;
            clip.addRoundedRect(box, radius, radius);
            p.save();
            p.setClipPath(clip);
            if (m_item.artwork && !m_item.artwork->isNull()) {
                const QImage& image = *m_item.artwork;
                const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
            } else if (const std::optional<QIcon> icon = m_state.nowPlayingSourceIcon(m_item); icon && !icon->isNull()) {
                icon->paint(&p, box.toRect());
            } else {
                p.fillPath(clip, resolved(QuaymarkThemeColors::playerEmptyArtworkBackground()));
                PlayerGlyphs::paintSymbol(p, box, QStringLiteral("music-2"), m.placeholderIconSize(),
                                          resolved(QuaymarkThemeColors::panelSecondaryText()));
            }
            p.restore();
        },
        m_content);
    m_artwork->setObjectName(QStringLiteral("playerArtwork"));
    m_artwork->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_artwork, &QAbstractButton::clicked, this, [this] { m_state.activateNowPlayingLink(m_item); });

    m_title = new PlayerIconButton(
        [this](QPainter& p, const QRectF& box, const QColor&) {
            const PlayerCardMetrics m = estimatedMetrics();
            const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            const QFont titleFont = QuaymarkFont::system(m.titleFontSize(), QFont::DemiBold);
            const double titleHeight = std::ceil(QFontMetricsF(titleFont).height());
            const double titleReserve =
                m_showsStackIndicator ? (m.primaryButtonSize() + m.stackIndicatorReserve()) / 2 + 6 : 0;
            FadingSingleLineTitle::paint(p, QRectF(0, 0, box.width() - titleReserve, titleHeight), displayTitle(),
                                         titleFont, resolved(QuaymarkThemeColors::playerPrimaryText()), false, ratio);
            const QString subtitle = displaySubtitle();
            if (!subtitle.isEmpty()) {
                const QFont font = QuaymarkFont::system(m.subtitleFontSize());
                FadingSingleLineTitle::paint(p,
                                             QRectF(0, titleHeight + 2, box.width() - (m.primaryButtonSize() + 6),
                                                    std::ceil(QFontMetricsF(font).height())),
                                             subtitle, font, resolved(QuaymarkThemeColors::panelSecondaryText()), false,
                                             ratio);
            }
        },
        m_content);
    m_title->setObjectName(QStringLiteral("playerTitle"));
    connect(m_title, &QAbstractButton::clicked, this, [this] { m_state.activateNowPlayingLink(m_item); });

    auto makeScrubber = [this](Qt::Alignment alignment) {
        auto* scrubber = new ProgressScrubber(m_content);
        scrubber->setColors(QuaymarkThemeColors::playerProgressActive(), QuaymarkThemeColors::playerProgressInactive());
        scrubber->setTrackHeight(2.5);
        scrubber->setVerticalAlignment(alignment);
        scrubber->onValueChanged = [this](double v) {
            m_draggedElapsed = std::clamp(v, 0.0, std::max(m_item.duration, 0.0));
            m_content->update();
            m_revealControls->update();
        };
        scrubber->onEditingChanged = [this](bool editing) { progressEditingChanged(editing); };
        return scrubber;
    };
    m_thinScrubber = makeScrubber(Qt::AlignBottom);
    m_thinScrubber->setObjectName(QStringLiteral("playerThinProgress"));
    m_fullScrubber = makeScrubber(Qt::AlignVCenter);
    m_fullScrubber->setObjectName(QStringLiteral("playerFullProgress"));
    m_fullScrubber->setParent(m_revealControls);

    m_primary = new PlayerIconButton(
        [this](QPainter& p, const QRectF& box, const QColor& color) {
            const PlayerCardMetrics m = estimatedMetrics();
            const double g = isEmpty() ? m.emptyStripHeight() * 0.38 : m.primaryIconSize();
            if (!isEmpty() && m_item.isPlaying)
                PlayerGlyphs::paintPause(p, box, g, color);
            else
                PlayerGlyphs::paintPlay(p, box, g * 0.82, color);
        },
        m_content);
    m_primary->setObjectName(QStringLiteral("playerPrimaryButton"));
    m_primary->setCircle(QuaymarkThemeColors::playerButtonBackground(), QuaymarkThemeColors::playerButtonBorder());
    connect(m_primary, &QAbstractButton::clicked, this,
            [this] { m_state.performPlayerAction(MediaCommand::togglePlayPause, m_item); });

    m_controlBar = new PlayerControlBar(m_state, m_item, collapsedMetrics(), false, false, m_revealControls);

    m_revealAnimation = new QVariantAnimation(this);
    m_revealAnimation->setDuration(kExpansionMilliseconds);
    m_revealAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_revealAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_reveal = v.toDouble();
        syncContentGeometry();
    });

    PlayerProgressClock::subscribe(
        this, [this] { return m_item.isPlaying && m_item.duration > 0; },
        [this] {
            if (!m_isDraggingProgress) {
                m_elapsedTick = QDateTime::currentDateTimeUtc();
                refresh();
            }
        });
    connect(&m_state, &AppState::nowPlayingItemsChanged, this, [this] {
        for (const NowPlayingInfo& published : m_state.nowPlayingItems())
            if (published.id == m_item.id)
                setItem(published);
    });
    connect(&m_state, &AppState::recentPlayerItemsChanged, this, [this] { refresh(); });
    m_panelFontSize.observe(this, [this] {
        updateGeometry();
        updateLayoutHeight();
        relayout();
    });

    m_reveal = isExpanded() ? 1 : 0;
    m_wasExpanded = isExpanded();
    updateLayoutHeight();
    refresh();
}

PlayerSingleWidgetView::~PlayerSingleWidgetView()
{
    for (const QPointer<QWidget>& ancestor : std::as_const(m_watchedAncestors))
        if (ancestor)
            ancestor->removeEventFilter(this);
    // The card may live in the host window; it goes with the view.
    delete m_contentGuard.data();
    delete m_glassFade.data();
}

QWidget* PlayerSingleWidgetView::cardContent() const
{
    return m_content;
}

bool PlayerSingleWidgetView::isEmpty() const
{
    return m_item.id == NowPlayingInfo::empty().id;
}

bool PlayerSingleWidgetView::isExpanded() const
{
    return !isEmpty() && (m_alwaysExpanded || m_isHoveringCard || m_isDraggingProgress);
}

bool PlayerSingleWidgetView::isInertEmptyStrip() const
{
    return isEmpty() && m_defaultPlayerAppPath.value().trimmed().isEmpty() && !m_state.canResumeRecentPlayer();
}

QString PlayerSingleWidgetView::displaySubtitle() const
{
    const QString subtitle = m_item.subtitle.trimmed();
    if (!subtitle.isEmpty())
        return subtitle;
    const QString source = m_item.source.trimmed();
    return source != displayTitle() ? source : QString();
}

std::optional<QString> PlayerSingleWidgetView::artworkHelpText() const
{
    if (isEmpty()) {
        if (m_state.canResumeRecentPlayer())
            return QuaymarkL10n::string(QStringLiteral("player.resumeRecent"), QStringLiteral("Resume Recently Played"));
        if (!m_defaultPlayerAppPath.value().trimmed().isEmpty())
            return QuaymarkL10n::string(QStringLiteral("player.openDefault"), QStringLiteral("Open Default Player"));
        return std::nullopt;
    }
    return m_item.isPlaying ? QuaymarkL10n::string(QStringLiteral("player.pause"), QStringLiteral("Pause"))
                            : QuaymarkL10n::string(QStringLiteral("player.play"), QStringLiteral("Play"));
}

QString PlayerSingleWidgetView::linkHelpText() const
{
    if (m_item.sourceURL)
        return QuaymarkL10n::string(QStringLiteral("player.openSource"), QStringLiteral("Open Audio Source"));
    if (!m_item.commandTarget.asChromeTab() && !AppState::normalizedNowPlayingText(m_item.source).isEmpty())
        return QuaymarkL10n::string(QStringLiteral("player.openSourceApp"), QStringLiteral("Open Player App"));
    return QuaymarkL10n::string(QStringLiteral("player.openChromeTab"), QStringLiteral("Open the Chrome Tab"));
}

PlayerCardMetrics PlayerSingleWidgetView::estimatedMetrics() const
{
    return {std::max(PlayerStackDrawer::panelCardWidth(m_state) - m_stackTrailingInset, 220.0),
            m_panelFontSize.value(), isExpanded()};
}

PlayerCardMetrics PlayerSingleWidgetView::collapsedMetrics() const
{
    PlayerCardMetrics m = estimatedMetrics();
    m.isExpanded = false;
    return m;
}

double PlayerSingleWidgetView::metricsWidth() const
{
    return testAttribute(Qt::WA_Resized) ? std::max(double(width()), 220.0) : estimatedMetrics().width;
}

double PlayerSingleWidgetView::layoutHeight() const
{
    // A card in the panel keeps its collapsed height in the layout while it floats expanded.
    if (isEmpty())
        return estimatedMetrics().emptyCardHeight();
    return m_alwaysExpanded ? estimatedMetrics().cardHeight() : collapsedMetrics().cardHeight();
}

double PlayerSingleWidgetView::revealedHeight() const
{
    const PlayerCardMetrics m{metricsWidth(), m_panelFontSize.value(), false};
    if (isEmpty())
        return m.emptyCardHeight();
    return m.cardHeight() + m_reveal * m.expandedControlsHeight();
}

void PlayerSingleWidgetView::updateLayoutHeight()
{
    const int height = int(std::ceil(layoutHeight()));
    if (height == this->height() && minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    Q_EMIT layoutHeightChanged();
}

QSize PlayerSingleWidgetView::sizeHint() const
{
    return QSize(int(PlayerStackDrawer::panelCardWidth(m_state) - m_stackTrailingInset), int(std::ceil(layoutHeight())));
}

double PlayerSingleWidgetView::displayedElapsed() const
{
    return AppState::displayedNowPlayingElapsed(m_item, m_elapsedTick);
}

void PlayerSingleWidgetView::setItem(const NowPlayingInfo& item)
{
    const bool changedID = item.id != m_item.id;
    m_item = item;
    if (changedID) {
        m_elapsedTick = QDateTime::currentDateTimeUtc();
        m_isDraggingProgress = false;
        m_draggedElapsed = 0;
    }
    m_controlBar->setItem(m_item);
    PlayerProgressClock::reconsider(this);
    updateLayoutHeight();
    expansionChanged();
    refresh();
}

void PlayerSingleWidgetView::updateHoverState(bool hovering)
{
    if (m_isHoveringCard == hovering)
        return;
    m_isHoveringCard = hovering;
    expansionChanged();
}

void PlayerSingleWidgetView::progressEditingChanged(bool editing)
{
    if (editing) {
        m_draggedElapsed = std::max(m_item.displayedElapsed(m_elapsedTick), 0.0);
        m_isDraggingProgress = true;
    } else {
        if (!m_item.commandTarget.isUncontrollable() && m_item.duration > 0)
            m_state.seekPlayer(m_draggedElapsed, m_item);
        m_isDraggingProgress = false;
    }
    expansionChanged();
    refresh();
}

void PlayerSingleWidgetView::expansionChanged()
{
    const bool expanded = isExpanded();
    if (expanded == m_wasExpanded)
        return;
    m_wasExpanded = expanded;
    const double target = expanded ? 1 : 0;
    m_revealAnimation->stop();
    if (animationsAllowed() && isVisible()) {
        m_revealAnimation->setStartValue(m_reveal);
        m_revealAnimation->setEndValue(target);
        m_revealAnimation->start();
    } else {
        m_reveal = target;
    }
    if (expanded)
        m_content->raise();
    syncContentGeometry();
    m_content->update();
}

void PlayerSingleWidgetView::refresh()
{
    const bool empty = isEmpty();
    const bool inert = isInertEmptyStrip();
    const double opacity = inert ? 0.65 : 1.0;
    m_primary->setHoverEffect({QuaymarkThemeColors::playerButtonIcon(), QuaymarkThemeColors::controlAccent(), !inert});
    m_primary->setContentOpacity(opacity);
    optionalHelp(m_primary, artworkHelpText());
    optionalHelp(m_artwork, linkHelpText());
    optionalHelp(m_title, linkHelpText());
    m_artwork->setVisible(!empty);
    m_title->setVisible(!empty);
    const bool controllable = !m_item.commandTarget.isUncontrollable() && m_item.duration > 0;
    const double value = m_isDraggingProgress ? m_draggedElapsed : displayedElapsed();
    for (ProgressScrubber* scrubber : {m_thinScrubber, m_fullScrubber}) {
        scrubber->setRange(0, std::max(m_item.duration, 1.0));
        scrubber->setScrubbingEnabled(controllable);
        if (!scrubber->isScrubbing())
            scrubber->setValue(value);
    }
    relayout();
    m_content->update();
    m_artwork->update();
    m_title->update();
    m_primary->update();
}

void PlayerSingleWidgetView::relayout()
{
    const double w = width();
    const PlayerCardMetrics m{std::max(w, 220.0), m_panelFontSize.value(), isExpanded()};
    const double h = m.horizontalInset();
    const double v = m.verticalInset();
    const bool empty = isEmpty();
    const bool expanded = isExpanded();
    if (empty) {
        const double s = m.emptyStripHeight();
        double right = w - h;
        if (m_showsStackIndicator)
            right -= m.stackIndicatorReserve() + m.contentSpacing();
        m_primary->setGeometry(QRectF(right - s, v, s, s).toRect());
        m_thinScrubber->hide();
        m_fullScrubber->hide();
        m_controlBar->hide();
        m_revealSection->hide();
        syncGlassFade();
        return;
    }
    const double a = m.artworkSize();
    m_artwork->setGeometry(QRectF(h, v, a, a).toRect());
    const double left = h + a + m.contentSpacing();
    const double textWidth = std::max(w - h - left, 1.0);
    const double s = m.primaryButtonSize();
    m_primary->setGeometry(QRectF(w - h - s, v + a - s, s, s).toRect());
    m_title->setGeometry(QRectF(left, v, textWidth, a - 12 - 3).toRect());
    m_thinScrubber->setGeometry(
        QRectF(left, v + a - 12, std::max(textWidth - m.primaryButtonReservedWidth(), 1.0), 12).toRect());
    // The thin line fades out while the card is expanded; a drag that expanded the card keeps it.
    m_thinScrubber->setTrackHidden(expanded);
    m_thinScrubber->setVisible(!expanded || m_thinScrubber->isScrubbing());

    // The revealed section, below the top section: the full progress row, then the control bar,
    // placed in the controls' own coordinates (their reveal layout moves them as a whole).
    const double line = std::max(m.timeLineHeight(), 12.0);
    const double controlsHeight = m.expandedControlsHeight();
    m_revealControls->setFixedSize(int(w), int(std::ceil(controlsHeight)));
    m_revealLayout->setProgress(m_reveal);
    m_revealSection->setGeometry(QRect(0, int(std::lround(v + a)), int(w), int(std::lround(m_reveal * controlsHeight))));
    m_revealSection->setVisible(m_reveal > 0);
    m_revealSection->setAttribute(Qt::WA_TransparentForMouseEvents, !expanded);
    m_revealControls->update();
    const double top = 10;
    const QFontMetricsF timeMetrics(QuaymarkFont::system(m.timeFontSize()));
    const double timeWidth =
        std::ceil(std::max(timeMetrics.horizontalAdvance(Formatting::time(std::max(m_item.duration, 0.0))),
                           timeMetrics.horizontalAdvance(QStringLiteral("00:00"))));
    const double gap = m.progressRowSpacing();
    m_fullScrubber->setGeometry(QRectF(h + timeWidth + gap, top + (line - 12) / 2,
                                       std::max(w - 2 * h - 2 * (timeWidth + gap), 1.0), 12)
                                    .toRect());
    m_controlBar->setGeometry(QRectF(h, top + line + 10, w - 2 * h, 24).toRect());
    m_fullScrubber->setVisible(m_reveal > 0 || expanded);
    m_controlBar->setVisible(m_reveal > 0 || expanded);
    syncGlassFade();
}

void PlayerSingleWidgetView::syncGlassFade()
{
    if (!m_glassFade)
        return;
    const bool shows = floats() && m_content->isVisible() && m_content->parentWidget() == m_glassFade->parentWidget();
    if (!shows) {
        m_glassFade->hide();
        return;
    }
    // 34 high, 10 wider on each side, its top 16 above the card's bottom edge (18 below it).
    const QRect card = m_content->geometry();
    m_glassFade->setGeometry(QRect(card.left() - 10, card.bottom() + 1 - 16, card.width() + 20, 34));
    m_glassFade->show();
    m_glassFade->stackUnder(m_content);
    m_glassFade->update();
}

void PlayerSingleWidgetView::syncContentGeometry()
{
    updateLayoutHeight();
    QWidget* parent = m_content->parentWidget();
    const QPoint origin = parent == this ? QPoint(0, 0) : mapTo(parent, QPoint(0, 0));
    m_content->setGeometry(QRect(origin, QSize(width(), int(std::ceil(revealedHeight())))));
    relayout();
    m_content->update();
}

void PlayerSingleWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The card lives in the window, over this slot, so that it is drawn above its neighbours.
    QWidget* host = window();
    if (host && host != this && host != m_host) {
        for (const QPointer<QWidget>& ancestor : std::as_const(m_watchedAncestors))
            if (ancestor)
                ancestor->removeEventFilter(this);
        m_watchedAncestors.clear();
        m_host = host;
        m_content->setParent(host);
        if (m_glassFade)
            m_glassFade->setParent(host);
        // Any ancestor that moves or resizes moves the slot in the window.
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            ancestor->installEventFilter(this);
            m_watchedAncestors.append(ancestor);
            if (ancestor == host)
                break;
        }
    }
    m_content->show();
    m_content->raise();
    syncContentGeometry();
}

void PlayerSingleWidgetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_content->parentWidget() != this)
        m_content->hide();
    if (m_glassFade)
        m_glassFade->hide();
}

bool PlayerSingleWidgetView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched->isWidgetType() && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest))
        if (!m_syncQueued) {
            m_syncQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_syncQueued = false;
                syncContentGeometry();
            });
        }
    return QWidget::eventFilter(watched, event);
}

void PlayerSingleWidgetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncContentGeometry();
}

void PlayerSingleWidgetView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    syncContentGeometry();
}

} // namespace quaymark
