#include "Views/NowPlaying/PlayerControlBar.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/NowPlaying/PlayerPlaybackMode.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
constexpr double kMinimumButtonHeight = 24;
const QuaymarkThemeColor kSystemRed = QuaymarkThemeColor::plain(QColor(255, 59, 48));

QElapsedTimer& spinClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

const QuaymarkThemeColor& accent()
{
    return QuaymarkThemeColors::controlAccent();
}
} // namespace

// MARK: Glyphs

namespace PlayerGlyphs {

void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, double size, const QColor& color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const std::optional<QImage> image = QuaymarkIcons::tintedImage(name, size, color, ratio);
    if (!image)
        return; // an unknown icon leaves its square empty
    const QSizeF shown = QSizeF(image->size()) / image->devicePixelRatio();
    painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), *image);
}

void paintPause(QPainter& painter, const QRectF& box, double size, const QColor& color)
{
    const double barWidth = size * 0.24;
    const double barHeight = size * 0.88;
    const double gap = size * 0.26;
    const double radius = size * 0.08;
    const double left = box.center().x() - (2 * barWidth + gap) / 2;
    const double top = box.center().y() - barHeight / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, barWidth, barHeight), radius, radius);
    path.addRoundedRect(QRectF(left + barWidth + gap, top, barWidth, barHeight), radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void paintPlay(QPainter& painter, const QRectF& box, double size, const QColor& color)
{
    // A filled triangle, nudged right so it looks centred in its circle.
    const double h = size;
    const double w = size * 0.86;
    const QPointF c = box.center() + QPointF(0.8, 0);
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() - h / 2);
    path.lineTo(c.x() + w / 2, c.y());
    path.lineTo(c.x() - w / 2, c.y() + h / 2);
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, size * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

void paintSkipTen(QPainter& painter, const QRectF& box, double size, bool isForward, const QColor& color)
{
    paintSymbol(painter, box, isForward ? QStringLiteral("rotate-cw") : QStringLiteral("rotate-ccw"), size, color);
    QFont font = QuaymarkFont::system(size * 0.34, QFont::DemiBold);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box.translated(0, size * 0.02), Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("10"));
    painter.restore();
}

} // namespace PlayerGlyphs

namespace PlayerProgressClock {
namespace {

struct Subscriber {
    std::function<bool()> wantsTicks;
    std::function<void()> tick;
};

// Shown and hidden views ask again once the event has been handled.
class Registry final : public QObject {
public:
    QHash<QWidget*, Subscriber> subscribers;
    bool isPending = false;

    void reconsiderLater()
    {
        if (std::exchange(isPending, true))
            return;
        QMetaObject::invokeMethod(this, [this] { reconsiderNow(); }, Qt::QueuedConnection);
    }
    void reconsiderNow()
    {
        isPending = false;
        bool wanted = false;
        for (auto it = subscribers.cbegin(); it != subscribers.cend() && !wanted; ++it)
            wanted = it.key()->isVisible() && it->wantsTicks();
        QTimer& timer = clock();
        if (wanted && !timer.isActive())
            timer.start();
        else if (!wanted && timer.isActive())
            timer.stop();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            reconsiderLater();
        return QObject::eventFilter(watched, event);
    }
};

Registry& registry()
{
    static Registry* shared = new Registry();
    return *shared;
}

} // namespace

QTimer& clock()
{
    static QTimer* timer = [] {
        auto* t = new QTimer();
        t->setInterval(1000);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, &registry(), [] {
            const QList<QWidget*> views = registry().subscribers.keys();
            for (QWidget* view : views) {
                const auto found = registry().subscribers.constFind(view);
                if (found != registry().subscribers.constEnd() && view->isVisible() && found->wantsTicks())
                    found->tick();
            }
        });
        return t;
    }();
    return *timer;
}

void subscribe(QWidget* view, std::function<bool()> wantsTicks, std::function<void()> tick)
{
    Registry& shared = registry();
    shared.subscribers.insert(view, Subscriber{std::move(wantsTicks), std::move(tick)});
    view->installEventFilter(&shared);
    QObject::connect(view, &QObject::destroyed, &shared, [view] {
        registry().subscribers.remove(view);
        registry().reconsiderLater();
    });
    shared.reconsiderLater();
}

void reconsider(QWidget* view)
{
    if (registry().subscribers.contains(view))
        registry().reconsiderLater();
}

bool isRunning()
{
    return clock().isActive();
}

} // namespace PlayerProgressClock

// MARK: Button

PlayerIconButton::PlayerIconButton(Painter painter, QWidget* parent)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(int(kMinimumButtonHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void PlayerIconButton::setPainter(Painter painter)
{
    m_painter = std::move(painter);
    update();
}

void PlayerIconButton::setHoverEffect(const PlayerHoverEffect& effect)
{
    m_effect = effect;
    update();
}

void PlayerIconButton::setContentOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void PlayerIconButton::setCircle(const QuaymarkThemeColor& fill, const QuaymarkThemeColor& border)
{
    m_circle = std::pair(fill, border);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumHeight(0);
    update();
}

QSize PlayerIconButton::sizeHint() const
{
    return QSize(24, int(kMinimumButtonHeight));
}

bool PlayerIconButton::hitButton(const QPoint& pos) const
{
    if (!m_circle)
        return rect().contains(pos);
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const double r = std::min(width(), height()) / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void PlayerIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF box = rect();
    if (m_circle) {
        const double d = std::min(box.width(), box.height());
        const QRectF circle(box.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circle->first.resolve());
        painter.drawEllipse(circle);
        painter.setPen(QPen(m_circle->second.resolve(), 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.3, 0.3, -0.3, -0.3));
    }
    if (m_painter)
        m_painter(painter, box, currentForeground());
}

void PlayerIconButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlayerIconButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// MARK: Bar

double PlayerControlBar::iconSize(double width)
{
    return std::clamp(width * 0.052, 17.0, 20.0);
}

double PlayerControlBar::spacing(double width)
{
    return std::clamp(width * 0.012, 2.0, 6.0);
}

PlayerControlBar::PlayerControlBar(AppState& state, NowPlayingInfo item, PlayerCardMetrics metrics, bool showsBlock,
                                   bool isQuiet, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_item(std::move(item))
    , m_metrics(metrics)
    , m_showsBlock(showsBlock)
    , m_isQuiet(isQuiet)
{
    const double s = iconSize(m_metrics.width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::round(spacing(m_metrics.width))));
    setMinimumHeight(int(kMinimumButtonHeight));

    m_mode = new PlayerIconButton({}, this);
    connect(m_mode, &QAbstractButton::clicked, this,
            [this] { m_state.performPlayerAction(MediaCommand::cyclePlaybackMode, m_item); });
    row->addWidget(m_mode);

    auto symbol = [s](QString name) {
        return [s, name](QPainter& p, const QRectF& box, const QColor& c) { PlayerGlyphs::paintSymbol(p, box, name, s, c); };
    };
    row->addWidget(controlButton(MediaCommand::previousTrack, symbol(QStringLiteral("skip-back"))));
    row->addWidget(controlButton(MediaCommand::skipBackward, [s](QPainter& p, const QRectF& box, const QColor& c) {
        PlayerGlyphs::paintSkipTen(p, box, s, false, c);
    }));
    row->addWidget(controlButton(MediaCommand::skipForward, [s](QPainter& p, const QRectF& box, const QColor& c) {
        PlayerGlyphs::paintSkipTen(p, box, s, true, c);
    }));
    row->addWidget(controlButton(MediaCommand::nextTrack, symbol(QStringLiteral("skip-forward"))));

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("playerDivider"));
    divider->setFixedSize(1, int(std::round(s + 2)));
    divider->setAutoFillBackground(true);
    QuaymarkThemeBinding::setColor(divider, QPalette::Window, QuaymarkThemeColors::playerDivider());
    row->addWidget(divider, 0, Qt::AlignVCenter);

    m_block = new PlayerIconButton(symbol(QStringLiteral("ban")), this);
    connect(m_block, &QAbstractButton::clicked, this, [this] { m_state.blockPlayerSource(m_item); });
    row->addWidget(m_block);
    m_close = new PlayerIconButton(symbol(QStringLiteral("x")), this);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_state.closeNowPlayingSource(m_item); });
    row->addWidget(m_close);

    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        for (const auto& [command, button] : m_commands)
            if (isPending(command))
                button->update();
    });
    connect(&m_state, &AppState::visiblePendingPlayerCommandChanged, this, [this] { refresh(); });
    connect(&m_state, &AppState::nowPlayingItemsChanged, this, [this] { refresh(); });
    refresh();
}

PlayerIconButton* PlayerControlBar::controlButton(MediaCommand command, PlayerIconButton::Painter icon)
{
    const double s = iconSize(m_metrics.width);
    auto* button = new PlayerIconButton(
        [this, command, icon = std::move(icon), s](QPainter& p, const QRectF& box, const QColor& c) {
            if (!isPending(command)) {
                icon(p, box, c);
                return;
            }
            // A small turning spinner in an (S + 4) square, scaled by S / 16.
            const double d = (s + 4) * 0.6;
            p.save();
            p.translate(box.center());
            p.rotate(spinnerAngle(spinClock().elapsed() - m_spinStartedAt));
            p.setPen(QPen(c, 1.6 * s / 16, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(-d / 2, -d / 2, d, d), 90 * 16, -270 * 16);
            p.restore();
        },
        this);
    connect(button, &QAbstractButton::clicked, this, [this, command] { m_state.performPlayerAction(command, m_item); });
    m_commands.append({command, button});
    return button;
}

double PlayerControlBar::spinnerAngle(qint64 milliseconds)
{
    return std::fmod(double(std::max<qint64>(milliseconds, 0)) * 0.36, 360.0);
}

bool PlayerControlBar::isSpinning() const
{
    return m_spin->isActive();
}

PlayerIconButton* PlayerControlBar::commandButton(MediaCommand command) const
{
    for (const auto& [c, button] : m_commands)
        if (c == command)
            return button;
    return nullptr;
}

void PlayerControlBar::setItem(const NowPlayingInfo& item)
{
    m_item = item;
    refresh();
}

bool PlayerControlBar::isPending(MediaCommand command) const
{
    const auto& pending = m_state.visiblePendingPlayerCommand();
    return pending && pending->itemID == m_item.id && pending->command == command;
}

QString PlayerControlBar::controlHelpText(MediaCommand command) const
{
    switch (command) {
    case MediaCommand::togglePlayPause:
        return m_item.isPlaying ? QuaymarkL10n::string(QStringLiteral("player.pause"), QStringLiteral("Pause"))
                                : QuaymarkL10n::string(QStringLiteral("player.play"), QStringLiteral("Play"));
    case MediaCommand::nextTrack:
        return QuaymarkL10n::string(QStringLiteral("player.next"), QStringLiteral("Next"));
    case MediaCommand::previousTrack:
        return QuaymarkL10n::string(QStringLiteral("player.previous"), QStringLiteral("Previous"));
    case MediaCommand::skipForward:
        return QuaymarkL10n::string(QStringLiteral("player.forward10"), QStringLiteral("Forward 10 Seconds"));
    case MediaCommand::skipBackward:
        return QuaymarkL10n::string(QStringLiteral("player.back10"), QStringLiteral("Back 10 Seconds"));
    case MediaCommand::cyclePlaybackMode:
        return playbackModeHelpText().value_or(QString());
    }
    return {};
}

std::optional<QString> PlayerControlBar::playbackModeHelpText() const
{
    if (m_state.playerSupportedPlaybackModes(m_item).isEmpty())
        return QuaymarkL10n::string(QStringLiteral("player.loop.unsupported"),
                                    QStringLiteral("This player doesn't support repeat controls"));
    const std::optional<PlayerPlaybackMode> next = m_state.nextPlayerPlaybackMode(m_item);
    if (!next)
        return title(m_state.playerPlaybackMode(m_item));
    return QuaymarkL10n::format(QStringLiteral("player.loop.switch"), QStringLiteral("Switch to %@"), title(*next));
}

QString PlayerControlBar::blockHelpText() const
{
    const std::optional<QString> key = AppState::playerSourceKey(m_item);
    const QString name = key ? m_state.playerSourceDisplayName(*key) : QString();
    return QuaymarkL10n::format(QStringLiteral("player.block"), QStringLiteral("Block %@ (manage in Settings)"), name);
}

QString PlayerControlBar::closeHelpText() const
{
    return m_item.commandTarget.asChromeTab()
               ? QuaymarkL10n::string(QStringLiteral("player.closeTab"), QStringLiteral("Close Tab"))
               : QuaymarkL10n::string(QStringLiteral("player.closeWindow"), QStringLiteral("Close Window"));
}

void PlayerControlBar::refresh()
{
    // The bar follows the published copy of its item, so the mode icon and texts stay current.
    for (const NowPlayingInfo& published : m_state.nowPlayingItems())
        if (published.id == m_item.id)
            m_item = published;

    const double s = iconSize(m_metrics.width);
    const QuaymarkThemeColor& base = m_isQuiet ? QuaymarkThemeColors::panelSecondaryText()
                                               : QuaymarkThemeColors::playerPrimaryText();
    const QList<PlayerPlaybackMode> modes = m_state.playerSupportedPlaybackModes(m_item);
    const PlayerPlaybackMode mode = m_state.playerPlaybackMode(m_item);
    QString modeIcon = QStringLiteral("repeat");
    if (mode == PlayerPlaybackMode::singleLoop)
        modeIcon = QStringLiteral("repeat.1");
    else if (mode == PlayerPlaybackMode::listShuffle)
        modeIcon = QStringLiteral("shuffle");
    m_mode->setPainter([modeIcon, s](QPainter& p, const QRectF& box, const QColor& c) {
        PlayerGlyphs::paintSymbol(p, box, modeIcon, s, c);
    });
    m_mode->setHoverEffect({mode != PlayerPlaybackMode::off ? QuaymarkThemeColors::playerPlaybackAccent() : base,
                            std::nullopt, !modes.isEmpty()});
    m_mode->setContentOpacity(modes.isEmpty() ? 0.38 : 1.0);
    optionalHelp(m_mode, playbackModeHelpText());

    for (const auto& [command, button] : m_commands) {
        button->setHoverEffect({base, accent(), true});
        optionalHelp(button, controlHelpText(command));
        button->update();
    }
    const bool pending = std::any_of(m_commands.begin(), m_commands.end(), [this](const auto& entry) { return isPending(entry.first); });
    if (pending && !m_spin->isActive()) {
        m_spinStartedAt = spinClock().elapsed();
        m_spin->start();
    } else if (!pending) {
        m_spin->stop();
    }
    m_block->setVisible(m_showsBlock && AppState::playerSourceKey(m_item).has_value());
    m_block->setHoverEffect({base, accent(), true});
    optionalHelp(m_block, blockHelpText());
    m_close->setHoverEffect({base, kSystemRed, true});
    optionalHelp(m_close, closeHelpText());
}

} // namespace quaymark
