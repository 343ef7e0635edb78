#pragma once

#include "Models/NowPlaying/MediaCommand.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QTimer;

namespace quaymark {

class AppState;

// The player glyphs, drawn in the painter's current colour into a square of `size`.
namespace PlayerGlyphs {
void paintPause(QPainter& painter, const QRectF& box, double size, const QColor& color);
void paintSkipTen(QPainter& painter, const QRectF& box, double size, bool isForward, const QColor& color);
void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, double size, const QColor& color);
void paintPlay(QPainter& painter, const QRectF& box, double size, const QColor& color);
} // namespace PlayerGlyphs

// The one shared one-second ticker every player view advances its elapsed time by. It runs only
// while a subscribed view is visible and wants ticks (its item plays with a duration).
namespace PlayerProgressClock {
QTimer& clock();
// Ticks reach `tick` while the view is visible and `wantsTicks` holds; until the view is gone.
void subscribe(QWidget* view, std::function<bool()> wantsTicks, std::function<void()> tick);
// Asks again whether the view wants ticks (after its item changed).
void reconsider(QWidget* view);
bool isRunning();
}

// A plain, focus-less player button whose glyph takes the hover colour of its PlayerHoverEffect.
class PlayerIconButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    explicit PlayerIconButton(Painter painter, QWidget* parent = nullptr);

    void setPainter(Painter painter);
    void setHoverEffect(const PlayerHoverEffect& effect);
    const PlayerHoverEffect& hoverEffect() const { return m_effect; }
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_opacity; }
    // A round button: only the circle reacts, drawn with its fill and border.
    void setCircle(const QuaymarkThemeColor& fill, const QuaymarkThemeColor& border);
    bool isHovering() const { return m_hovering; }
    QColor currentForeground() const { return m_effect.foreground(m_hovering); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Painter m_painter;
    PlayerHoverEffect m_effect;
    double m_opacity = 1;
    std::optional<std::pair<QuaymarkThemeColor, QuaymarkThemeColor>> m_circle;
    bool m_hovering = false;
};

// The row of playback controls under a player: mode, previous, back 10 s, forward 10 s, next, a
// divider, the optional block button and close. Every button calls one operation of the central
// state with the item.
class PlayerControlBar : public QWidget {
    Q_OBJECT
public:
    PlayerControlBar(AppState& state, NowPlayingInfo item, PlayerCardMetrics metrics, bool showsBlock, bool isQuiet,
                     QWidget* parent = nullptr);

    void setItem(const NowPlayingInfo& item);
    const NowPlayingInfo& item() const { return m_item; }

    // The icon size S and the bar's spacing for a width.
    static double iconSize(double width);
    static double spacing(double width);

    bool isPending(MediaCommand command) const;
    QString controlHelpText(MediaCommand command) const;
    std::optional<QString> playbackModeHelpText() const;
    QString blockHelpText() const;
    QString closeHelpText() const;

    PlayerIconButton* modeButton() const { return m_mode; }
    PlayerIconButton* commandButton(MediaCommand command) const;
    PlayerIconButton* blockButton() const { return m_block; }
    PlayerIconButton* closeButton() const { return m_close; }
    // The spinner of a pending command turns while this runs.
    bool isSpinning() const;
    // The spinner's turn, in degrees, `milliseconds` into its spin (one turn a second).
    static double spinnerAngle(qint64 milliseconds);

private:
    PlayerIconButton* controlButton(MediaCommand command, PlayerIconButton::Painter icon);
    void refresh();

    AppState& m_state;
    NowPlayingInfo m_item;
    PlayerCardMetrics m_metrics;
    bool m_showsBlock;
    bool m_isQuiet;
    PlayerIconButton* m_mode = nullptr;
    QList<std::pair<MediaCommand, PlayerIconButton*>> m_commands;
    PlayerIconButton* m_block = nullptr;
    PlayerIconButton* m_close = nullptr;
    QTimer* m_spin = nullptr;
    qint64 m_spinStartedAt = 0;
};

} // namespace quaymark
