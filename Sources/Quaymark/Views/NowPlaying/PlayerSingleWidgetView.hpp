#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quaymark {

class AppState;
class PlayerControlBar;
class PlayerIconButton;
class ProgressScrubber;
class VerticalRevealLayout;

// The front card of the player widget. Collapsed it shows the artwork, the titles, a thin progress
// line and the play button; while hovered or dragged it grows downwards over what lies below it
// (its slot in the layout keeps the collapsed height) and reveals the full progress row and the
// control bar. The placeholder item makes it a low strip whose button resumes the recent player.
class PlayerSingleWidgetView : public QWidget {
    Q_OBJECT
public:
    PlayerSingleWidgetView(AppState& state, NowPlayingInfo item, bool alwaysExpanded, double stackTrailingInset,
                           bool showsStackIndicator, QWidget* parent = nullptr);
    ~PlayerSingleWidgetView() override;

    void setItem(const NowPlayingInfo& item);
    const NowPlayingInfo& item() const { return m_item; }

    bool isEmpty() const;
    bool isExpanded() const;
    bool floats() const { return isExpanded() && !m_alwaysExpanded; }
    bool isInertEmptyStrip() const;
    QString displayTitle() const { return m_item.title; }
    QString displaySubtitle() const;
    std::optional<QString> artworkHelpText() const;
    QString linkHelpText() const;

    PlayerCardMetrics estimatedMetrics() const;
    PlayerCardMetrics collapsedMetrics() const;
    // The height the card keeps in its layout (the collapsed one, also while it floats expanded).
    double layoutHeight() const;
    // The drawn card's height, revealed controls included: it hangs over what lies below.
    double revealedHeight() const;

    // The drawn card: a child of the host window, kept over this slot and as tall as it; the
    // widget stack puts its indicator in it.
    QWidget* cardContent() const;
    PlayerIconButton* primaryButton() const { return m_primary; }
    ProgressScrubber* progressScrubber() const { return m_thinScrubber; }
    PlayerControlBar* controlBar() const { return m_controlBar; }
    bool isDraggingProgress() const { return m_isDraggingProgress; }
    double draggedElapsed() const { return m_draggedElapsed; }
    void updateHoverState(bool hovering);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The card's slot grew or shrank (expansion, width, font size).
    void layoutHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Content;
    friend class Content;
    class RevealedControls;
    friend class RevealedControls;

    double displayedElapsed() const;
    void progressEditingChanged(bool editing);
    void expansionChanged();
    void relayout();
    // The glass fade under the floating card's bottom edge: shown, placed and stacked under it.
    void syncGlassFade();
    void refresh();
    void syncContentGeometry();
    // Gives the slot the drawn card's height.
    void updateLayoutHeight();
    // The width the card's metrics use: its own once laid out, else the panel's estimate.
    double metricsWidth() const;

    AppState& m_state;
    NowPlayingInfo m_item;
    bool m_alwaysExpanded;
    double m_stackTrailingInset;
    bool m_showsStackIndicator;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    QuaymarkSetting<QString> m_defaultPlayerAppPath{QStringLiteral("Quaymark.defaultPlayerAppPath"), QString()};
    bool m_isDraggingProgress = false;
    double m_draggedElapsed = 0;
    bool m_isHoveringCard = false;
    QDateTime m_elapsedTick;
    double m_reveal = 0; // 0 collapsed ... 1 expanded, animated
    bool m_wasExpanded = false;
    bool m_syncQueued = false;

    Content* m_content = nullptr;
    QWidget* m_revealSection = nullptr;
    VerticalRevealLayout* m_revealLayout = nullptr;
    RevealedControls* m_revealControls = nullptr;
    QPointer<QWidget> m_glassFade; // beside the card, in its host window
    QPointer<QWidget> m_contentGuard; // the card may go with its host window first
    QPointer<QWidget> m_host;
    QList<QPointer<QWidget>> m_watchedAncestors;
    PlayerIconButton* m_artwork = nullptr;
    PlayerIconButton* m_title = nullptr;
    PlayerIconButton* m_primary = nullptr;
    ProgressScrubber* m_thinScrubber = nullptr;
    ProgressScrubber* m_fullScrubber = nullptr;
    PlayerControlBar* m_controlBar = nullptr;
    QVariantAnimation* m_revealAnimation = nullptr;
};

} // namespace quaymark
