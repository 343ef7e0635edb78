#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/NowPlaying/PlayerCardMetrics.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quaymark {

class AppState;
class PlayerSingleWidgetView;

// The back layers of a card stack: thin cards peeking out to the right of the front card, never
// showing through it; they take no pointer events.
class PanelCardStackBackLayers : public QWidget {
    Q_OBJECT
public:
    explicit PanelCardStackBackLayers(QWidget* parent = nullptr);
    void configure(int layerCount, double frontHeight, double peek);
    int layerCount() const { return m_layerCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_layerCount = 0;
    double m_frontHeight = 0;
    double m_peek = 7;
};

// The panel's now-playing block: the front item as a single card, up to `maximumPeekLayers` more
// players as layers behind it, and the stack icon; hovering the icon or the peeking layers opens
// the player drawer.
class PlayerWidgetView : public QWidget {
    Q_OBJECT
public:
    // Told each hover change of the stack icon or the hover strip with the hit area's frame on
    // screen (Qt global coordinates).
    using StackHover = std::function<void(bool isHovering, const QRect& globalFrame)>;

    PlayerWidgetView(AppState& state, double stackPeek, double panelTrailingMargin, int maximumPeekLayers,
                     QWidget* parent = nullptr);

    void setStackHoverHandler(StackHover handler) { m_stackHover = std::move(handler); }

    QList<NowPlayingInfo> orderedPlayers() const;
    PlayerCardMetrics collapsedMetrics(double trailingInset) const;
    bool isStackHovered() const { return m_isStackHovered; }

    PlayerSingleWidgetView* card() const { return m_card; }
    PanelCardStackBackLayers* backLayers() const { return m_backLayers; }
    QWidget* stackIcon() const { return m_stackIcon; }
    QWidget* hoverStrip() const { return m_hoverStrip; }
    // The trailing inset the stack takes now.
    double stackInset() const { return m_inset; }

    void stackHoverChanged(bool hovering, QWidget* source);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class HitArea;
    void rebuild();
    void placeOverlays();

    AppState& m_state;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    bool m_isStackHovered = false;
    double m_stackPeek;
    double m_panelTrailingMargin;
    int m_maximumPeekLayers;
    double m_inset = 0;
    QStringList m_shownIDs;
    StackHover m_stackHover;

    PanelCardStackBackLayers* m_backLayers = nullptr;
    PlayerSingleWidgetView* m_card = nullptr;
    QPointer<QWidget> m_stackIcon; // a child of the card's content: it clears itself when the card goes
    QWidget* m_hoverStrip = nullptr;
};

} // namespace quaymark
