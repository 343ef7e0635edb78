#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quaymark {

class AppState;
class FadingSingleLineTitle;
class PlayerControlBar;
class PlayerEqualizerBars;
class PlayerIconButton;

// What the player drawer's rows need besides the central state.
struct PlayerDrawerEnvironment {
    AppState* state = nullptr;
    // The hover delays of the rows and the clock their progress follows.
    Scheduler* scheduler = nullptr;
    // Readies the panel for handing activation to another application; none: nothing to ready.
    std::function<void()> prepareForContentActivation;
};

// The two text lines of a player row: the title and, when there is one, the trimmed subtitle or
// else the source.
namespace PlayerRowText {
// None when both the trimmed subtitle and the source are empty.
std::optional<QString> secondLine(const NowPlayingInfo& item);
// The progress share shown for an item at a moment; none without a length or a position.
std::optional<double> progressFraction(const NowPlayingInfo& item, const QDateTime& at);
} // namespace PlayerRowText

// The 40-point square artwork of a player row: the item's artwork, else its source application's
// icon, else the placeholder with the "music-2" glyph. While `dimmed`, a dark veil with a play glyph.
class PlayerRowArtwork : public QWidget {
    Q_OBJECT
public:
    static constexpr double side = 40;
    static constexpr double cornerRadius = 7;

    PlayerRowArtwork(AppState& state, NowPlayingInfo item, QWidget* parent = nullptr);
    void setItem(const NowPlayingInfo& item);
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }
    // Which picture shows.
    enum class Picture { artwork, sourceIcon, placeholder };
    Picture picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    NowPlayingInfo m_item;
    bool m_dimmed = false;
};

// One current player of the drawer: artwork, title, second line and progress on a 58-point line,
// equalizer bars while it plays. Resting on it expands it after 0.2 s into a circular play/pause
// button and the control bar; leaving collapses it 0.12 s later. Clicking the line brings forward
// where the item plays.
class PlayerDrawerRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double lineHeight = 58;
    static constexpr double controlsHeight = 36;
    static constexpr double slotWidth = 30;
    static constexpr double playButtonSide = 26;
    static constexpr Duration expandDelay{200};
    static constexpr Duration collapseDelay{120};

    PlayerDrawerRow(const PlayerDrawerEnvironment& environment, NowPlayingInfo item, bool isFront, double panelFontSize,
                    QWidget* parent = nullptr);
    ~PlayerDrawerRow() override;

    void setItem(const NowPlayingInfo& item, bool isFront);
    const NowPlayingInfo& item() const { return m_item; }
    bool isFront() const { return m_isFront; }
    bool isHovering() const { return m_isHovering; }
    bool isExpanded() const { return m_isExpanded; }
    // The pointer entered (true) or left (false) the row.
    void hoverChanged(bool hovering);

    std::optional<double> progressFraction() const;
    // The background fill; transparent when none.
    QColor backgroundColor() const;
    double rowHeight() const { return m_isExpanded ? lineHeight + controlsHeight : lineHeight; }

    QAbstractButton* openButton() const { return m_open; }
    PlayerIconButton* playButton() const { return m_play; }
    PlayerEqualizerBars* equalizer() const { return m_equalizer; }
    PlayerControlBar* controlBar() const { return m_controlBar; }
    PlayerRowArtwork* artwork() const { return m_artwork; }
    FadingSingleLineTitle* titleLine() const { return m_title; }
    FadingSingleLineTitle* secondLine() const { return m_second; }
    QString playButtonHelpText() const;

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class OpenButton;
    void applyExpansion(bool expanded);
    void refresh();
    void relayout();

    PlayerDrawerEnvironment m_environment;
    NowPlayingInfo m_item;
    bool m_isFront;
    double m_panelFontSize;
    bool m_isHovering = false;
    bool m_isExpanded = false;
    ScheduledTask m_hoverTask;
    QDateTime m_elapsedTick;

    QAbstractButton* m_open = nullptr;
    PlayerRowArtwork* m_artwork = nullptr;
    FadingSingleLineTitle* m_title = nullptr;
    FadingSingleLineTitle* m_second = nullptr;
    QWidget* m_progress = nullptr;
    PlayerIconButton* m_play = nullptr;
    PlayerEqualizerBars* m_equalizer = nullptr;
    PlayerControlBar* m_controlBar = nullptr;
    QVariantAnimation* m_heightAnimation = nullptr;
};

// One remembered player: artwork and two lines; hovering darkens the artwork under a play glyph,
// and a click reopens the player's source.
class PlayerRecentRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double rowHeight = 58;

    PlayerRecentRow(const PlayerDrawerEnvironment& environment, NowPlayingInfo item, double panelFontSize,
                    QWidget* parent = nullptr);
    void setItem(const NowPlayingInfo& item);
    const NowPlayingInfo& item() const { return m_item; }
    bool isHovering() const { return m_isHovering; }
    PlayerRowArtwork* artwork() const { return m_artwork; }
    FadingSingleLineTitle* secondLine() const { return m_second; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    PlayerDrawerEnvironment m_environment;
    NowPlayingInfo m_item;
    double m_panelFontSize;
    bool m_isHovering = false;
    PlayerRowArtwork* m_artwork = nullptr;
    FadingSingleLineTitle* m_title = nullptr;
    FadingSingleLineTitle* m_second = nullptr;
};

} // namespace quaymark
