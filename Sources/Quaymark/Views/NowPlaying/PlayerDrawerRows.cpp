#include "Views/NowPlaying/PlayerDrawerRows.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerEqualizerBars.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kRowInset = 10;
constexpr double kRowSpacing = 10;
constexpr double kRowCornerRadius = 10;
constexpr double kTextSpacing = 2;
constexpr double kProgressGap = 3;
constexpr double kProgressHeight = 2;
constexpr int kDrawerRowExpansionMilliseconds = 200;

bool drawerRowsAnimate()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

QColor drawerRowTint(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont drawerRowTitleFont(double panelFontSize)
{
    return QuaymarkFont::system(std::max(panelFontSize - 1, 9.0), QFont::DemiBold);
}

QFont drawerRowSecondFont(double panelFontSize)
{
    return QuaymarkFont::system(std::max(panelFontSize - 2, 8.0), QFont::Normal);
}

QString drawerRowOpenSourceText()
{
    return QuaymarkL10n::string(QStringLiteral("player.openSource"), QStringLiteral("Open Audio Source"));
}

// The title and second line, with the progress bar under them when given, centred in `box`.
void placeDrawerRowTexts(const QRectF& box, FadingSingleLineTitle* title, FadingSingleLineTitle* second, QWidget* progress)
{
    const double titleHeight = title->sizeHint().height();
    const double secondHeight = second->isVisibleTo(second->parentWidget()) ? second->sizeHint().height() : 0;
    const bool showsProgress = progress && progress->isVisibleTo(progress->parentWidget());
    double total = titleHeight;
    if (secondHeight > 0)
        total += kTextSpacing + secondHeight;
    if (showsProgress)
        total += kTextSpacing + kProgressGap + kProgressHeight;
    double y = box.top() + (box.height() - total) / 2;
    title->setGeometry(QRectF(box.left(), y, box.width(), titleHeight).toRect());
    y += titleHeight;
    if (secondHeight > 0) {
        y += kTextSpacing;
        second->setGeometry(QRectF(box.left(), y, box.width(), secondHeight).toRect());
        y += secondHeight;
    }
    if (showsProgress)
        progress->setGeometry(QRectF(box.left(), y + kTextSpacing + kProgressGap, box.width(), kProgressHeight).toRect());
}

// The two capsules of a drawer row's progress.
class DrawerRowProgressBar final : public QWidget {
public:
    explicit DrawerRowProgressBar(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("playerRowProgress"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double fraction = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        const double r = track.height() / 2;
        QPainterPath whole;
        whole.addRoundedRect(track, r, r);
        p.fillPath(whole, QuaymarkThemeColors::playerProgressInactive().resolve());
        QPainterPath played;
        played.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), r, r);
        p.fillPath(played, QuaymarkThemeColors::playerProgressActive().resolve());
    }
};

} // namespace

// MARK: Texts

namespace PlayerRowText {

std::optional<QString> secondLine(const NowPlayingInfo& item)
{
    QString text = item.subtitle.trimmed();
    if (text.isEmpty())
        text = item.source;
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<double> progressFraction(const NowPlayingInfo& item, const QDateTime& at)
{
    if (item.duration <= 0)
        return std::nullopt;
    const double elapsed = AppState::displayedNowPlayingElapsed(item, at);
    if (elapsed <= 0)
        return std::nullopt;
    return std::clamp(elapsed / item.duration, 0.0, 1.0);
}

} // namespace PlayerRowText

// MARK: Artwork

PlayerRowArtwork::PlayerRowArtwork(AppState& state, NowPlayingInfo item, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("playerRowArtwork"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(side), int(side));
}

void PlayerRowArtwork::setItem(const NowPlayingInfo& item)
{
    m_item = item;
    update();
}

void PlayerRowArtwork::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

PlayerRowArtwork::Picture PlayerRowArtwork::picture() const
{
    if (m_item.artwork && !m_item.artwork->isNull())
        return Picture::artwork;
    const std::optional<QIcon> icon = m_state.nowPlayingSourceIcon(m_item);
    return icon && !icon->isNull() ? Picture::sourceIcon : Picture::placeholder;
}

void PlayerRowArtwork::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, cornerRadius, cornerRadius);
    p.setClipPath(clip);
    switch (picture()) {
    case Picture::artwork: {
        const QImage& image = *m_item.artwork;
        const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
        break;
    }
    case Picture::sourceIcon:
        m_state.nowPlayingSourceIcon(m_item)->paint(&p, box.toRect());
        break;
    case Picture::placeholder:
        p.fillPath(clip, QuaymarkThemeColors::playerEmptyArtworkBackground().resolve());
        PlayerGlyphs::paintSymbol(p, box, QStringLiteral("music-2"), 15, QuaymarkThemeColors::panelSecondaryText().resolve());
        break;
    }
    if (m_dimmed) {
        p.fillPath(clip, QColor(0, 0, 0, int(255 * 0.35)));
        PlayerGlyphs::paintPlay(p, box, 12, Qt::white);
    }
}

// MARK: Drawer row

// The row's main line without its trailing slot: a plain button over the artwork and the texts.
class PlayerDrawerRow::OpenButton final : public QAbstractButton {
public:
    explicit OpenButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("playerRowOpen"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

PlayerDrawerRow::PlayerDrawerRow(const PlayerDrawerEnvironment& environment, NowPlayingInfo item, bool isFront,
                                 double panelFontSize, QWidget* parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_item(std::move(item))
    , m_isFront(isFront)
    , m_panelFontSize(panelFontSize)
{
    Q_ASSERT(m_environment.state && m_environment.scheduler);
    setObjectName(QStringLiteral("playerDrawerRow"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(lineHeight));
    m_elapsedTick = m_environment.scheduler->clock().now();
    AppState& state = *m_environment.state;

    m_open = new OpenButton(this);
    quaymarkTip(m_open, drawerRowOpenSourceText());
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_environment.state->activateNowPlayingLink(m_item); });
    m_artwork = new PlayerRowArtwork(state, m_item, m_open);
    m_title = new FadingSingleLineTitle(m_item.title, drawerRowTitleFont(m_panelFontSize), std::nullopt, m_open);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setColor(QuaymarkThemeColors::playerPrimaryText());
    m_second = new FadingSingleLineTitle(QString(), drawerRowSecondFont(m_panelFontSize), std::nullopt, m_open);
    m_second->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_second->setColor(QuaymarkThemeColors::panelSecondaryText());
    m_progress = new DrawerRowProgressBar(m_open);

    m_play = new PlayerIconButton(
        [this](QPainter& p, const QRectF& box, const QColor& color) {
            if (m_item.isPlaying)
                PlayerGlyphs::paintPause(p, box, 10, color);
            else
                PlayerGlyphs::paintPlay(p, box, 10, color);
        },
        this);
    m_play->setObjectName(QStringLiteral("playerRowPlayButton"));
    m_play->setCircle(QuaymarkThemeColors::playerButtonBackground(), QuaymarkThemeColors::playerButtonBorder());
    m_play->setFixedSize(int(playButtonSide), int(playButtonSide));
    m_play->setHoverEffect({QuaymarkThemeColors::playerButtonIcon(), QuaymarkThemeColors::controlAccent(), true});
    connect(m_play, &QAbstractButton::clicked, this,
            [this] { m_environment.state->performPlayerAction(MediaCommand::togglePlayPause, m_item); });

    m_equalizer = new PlayerEqualizerBars(this);
    m_controlBar = new PlayerControlBar(state, m_item, PlayerCardMetrics{280, m_panelFontSize, false}, true, true, this);

    m_heightAnimation = new QVariantAnimation(this);
    m_heightAnimation->setDuration(kDrawerRowExpansionMilliseconds);
    m_heightAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(int(std::round(value.toDouble()))); });

    // The shared one-second clock moves a playing row's bar.
    PlayerProgressClock::subscribe(
        this, [this] { return m_item.isPlaying && m_item.duration > 0; },
        [this] {
            m_elapsedTick = m_environment.scheduler->clock().now();
            refresh();
        });
    refresh();
}

PlayerDrawerRow::~PlayerDrawerRow() = default;

void PlayerDrawerRow::setItem(const NowPlayingInfo& item, bool isFront)
{
    m_item = item;
    m_isFront = isFront;
    m_artwork->setItem(item);
    m_controlBar->setItem(item);
    PlayerProgressClock::reconsider(this);
    refresh();
}

std::optional<double> PlayerDrawerRow::progressFraction() const
{
    return PlayerRowText::progressFraction(m_item, m_elapsedTick);
}

QColor PlayerDrawerRow::backgroundColor() const
{
    if (m_isFront)
        return drawerRowTint(QuaymarkThemeColors::controlAccent().resolve(), 0.09);
    if (m_isHovering)
        return drawerRowTint(QuaymarkSystemColors::label().resolve(), 0.04);
    return Qt::transparent;
}

QString PlayerDrawerRow::playButtonHelpText() const
{
    return m_item.isPlaying ? QuaymarkL10n::string(QStringLiteral("player.pause"), QStringLiteral("Pause"))
                            : QuaymarkL10n::string(QStringLiteral("player.play"), QStringLiteral("Play"));
}

void PlayerDrawerRow::refresh()
{
    m_title->setTitle(m_item.title);
    const std::optional<QString> second = PlayerRowText::secondLine(m_item);
    m_second->setTitle(second.value_or(QString()));
    m_second->setVisible(second.has_value());
    const std::optional<double> fraction = progressFraction();
    auto* progress = static_cast<DrawerRowProgressBar*>(m_progress);
    progress->fraction = fraction.value_or(0);
    progress->setVisible(fraction.has_value());
    progress->update();
    m_play->setVisible(m_isExpanded);
    m_equalizer->setVisible(!m_isExpanded && m_item.isPlaying);
    m_controlBar->setVisible(m_isExpanded);
    optionalHelp(m_play, playButtonHelpText());
    m_play->update();
    relayout();
    update();
}

void PlayerDrawerRow::relayout()
{
    const double w = width();
    const QRectF slot(w - kRowInset - slotWidth, 0, slotWidth, lineHeight);
    const QRectF open(kRowInset, 0, std::max(slot.left() - kRowSpacing - kRowInset, 1.0), lineHeight);
    m_open->setGeometry(open.toRect());
    m_artwork->move(0, int(std::round((lineHeight - PlayerRowArtwork::side) / 2)));
    const double textLeft = PlayerRowArtwork::side + kRowSpacing;
    placeDrawerRowTexts(QRectF(textLeft, 0, std::max(open.width() - textLeft, 1.0), lineHeight), m_title, m_second, m_progress);
    m_play->move((slot.center() - QPointF(playButtonSide / 2, playButtonSide / 2)).toPoint());
    const QSize bars = m_equalizer->size();
    m_equalizer->move((slot.center() - QPointF(bars.width() / 2.0, bars.height() / 2.0)).toPoint());
    m_controlBar->setGeometry(QRectF(kRowInset, lineHeight, std::max(w - 2 * kRowInset, 1.0), controlsHeight).toRect());
}

void PlayerDrawerRow::hoverChanged(bool hovering)
{
    if (m_isHovering != hovering) {
        m_isHovering = hovering;
        update();
    }
    m_hoverTask.cancel();
    Scheduler* scheduler = m_environment.scheduler;
    m_hoverTask = ScheduledTask(scheduler, scheduler->after(hovering ? expandDelay : collapseDelay, this, [this, hovering] {
        if (m_isExpanded == hovering)
            return;
        applyExpansion(hovering);
        PlayerStackDrawer::setExpanded(hovering, m_item.id);
    }));
}

void PlayerDrawerRow::applyExpansion(bool expanded)
{
    m_isExpanded = expanded;
    const double target = rowHeight();
    m_heightAnimation->stop();
    if (drawerRowsAnimate()) {
        m_heightAnimation->setStartValue(double(height()));
        m_heightAnimation->setEndValue(target);
        m_heightAnimation->start();
    } else {
        setFixedHeight(int(target));
    }
    refresh();
}

QSize PlayerDrawerRow::sizeHint() const
{
    return QSize(280, int(rowHeight()));
}

void PlayerDrawerRow::enterEvent(QEnterEvent* event)
{
    hoverChanged(true);
    QWidget::enterEvent(event);
}

void PlayerDrawerRow::leaveEvent(QEvent* event)
{
    hoverChanged(false);
    QWidget::leaveEvent(event);
}

void PlayerDrawerRow::paintEvent(QPaintEvent*)
{
    const QColor fill = backgroundColor();
    if (fill.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), kRowCornerRadius, kRowCornerRadius);
}

void PlayerDrawerRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// MARK: Recent row

PlayerRecentRow::PlayerRecentRow(const PlayerDrawerEnvironment& environment, NowPlayingInfo item, double panelFontSize,
                                 QWidget* parent)
    : QAbstractButton(parent)
    , m_environment(environment)
    , m_item(std::move(item))
    , m_panelFontSize(panelFontSize)
{
    Q_ASSERT(m_environment.state);
    setObjectName(QStringLiteral("playerRecentRow"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
    quaymarkTip(this, drawerRowOpenSourceText());
    m_artwork = new PlayerRowArtwork(*m_environment.state, m_item, this);
    m_title = new FadingSingleLineTitle(m_item.title, drawerRowTitleFont(m_panelFontSize), std::nullopt, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setColor(QuaymarkThemeColors::playerPrimaryText());
    m_second = new FadingSingleLineTitle(QString(), drawerRowSecondFont(m_panelFontSize), std::nullopt, this);
    m_second->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_second->setColor(QuaymarkThemeColors::panelSecondaryText());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_environment.prepareForContentActivation)
            m_environment.prepareForContentActivation();
        m_environment.state->reopenNowPlayingSource(m_item);
    });
    refresh();
}

void PlayerRecentRow::setItem(const NowPlayingInfo& item)
{
    m_item = item;
    m_artwork->setItem(item);
    refresh();
}

void PlayerRecentRow::refresh()
{
    m_title->setTitle(m_item.title);
    const std::optional<QString> second = PlayerRowText::secondLine(m_item);
    m_second->setTitle(second.value_or(QString()));
    m_second->setVisible(second.has_value());
    m_artwork->setDimmed(m_isHovering);
    const double textLeft = kRowInset + PlayerRowArtwork::side + kRowSpacing;
    m_artwork->move(int(kRowInset), int(std::round((rowHeight - PlayerRowArtwork::side) / 2)));
    placeDrawerRowTexts(QRectF(textLeft, 0, std::max(width() - textLeft - kRowInset, 1.0), rowHeight), m_title, m_second, nullptr);
    update();
}

QSize PlayerRecentRow::sizeHint() const
{
    return QSize(280, int(rowHeight));
}

void PlayerRecentRow::enterEvent(QEnterEvent* event)
{
    m_isHovering = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void PlayerRecentRow::leaveEvent(QEvent* event)
{
    m_isHovering = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void PlayerRecentRow::paintEvent(QPaintEvent*)
{
    if (!m_isHovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(drawerRowTint(QuaymarkSystemColors::label().resolve(), 0.04));
    p.drawRoundedRect(QRectF(rect()), kRowCornerRadius, kRowCornerRadius);
}

void PlayerRecentRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    refresh();
}

} // namespace quaymark
