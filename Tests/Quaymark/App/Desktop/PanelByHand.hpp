#pragma once
// The panel brought out on the program's own X11 desktop as its user brings it out: the pointer
// moved through XTest to the screen's left edge, then resting on the panel's own area.
#include "Services/Panel/PanelController.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include "Support/X11Hand.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <iterator>

namespace quaymark::testing {

// Where the pointer rests on the shown panel: inside its own view, a little in from its left and
// bottom sides, below the rows of a short list (the window around the view may reach past it,
// where the pointer is over no window of the program's). Nullopt while the panel does not show.
inline std::optional<QPoint> panelRestingPlace(X11Hand& hand, PanelController& panel)
{
    auto* window = dynamic_cast<QWidget*>(panel.panel());
    if (!panel.isShown() || !window || !window->isVisible())
        return std::nullopt;
    const QWidget* view = window->findChild<PanelView*>();
    if (!view || !view->isVisible())
        view = window;
    return hand.onScreen(*view, QPoint(24, view->height() - 24));
}

// What a reveal saw, for its failure message: each change of the panel's showing and display
// reasons, and of the window under the pointer, with where the pointer stood then.
class PanelRevealTrace {
public:
    PanelRevealTrace(X11Hand& hand, PanelController& panel) : m_hand(hand), m_panel(panel) {}

    void look()
    {
        ++m_looks;
        const quint32 under = m_hand.server().windowUnderPointer();
        const qint64 pid = under ? m_hand.server().windowPid(under) : 0;
        QStringList reasons;
        for (const PanelDisplayReason& reason : m_panel.displayReasons())
            reasons << QLatin1String(kindNames[std::min<size_t>(size_t(reason.kind), std::size(kindNames) - 1)]) + reason.identifier;
        reasons.sort();
        const QString state = (m_panel.isShown() ? QStringLiteral("shown [") : QStringLiteral("hidden ["))
                              + reasons.join(u',') + QStringLiteral("] over ")
                              + (under == 0 ? QStringLiteral("the root")
                                 : pid == QCoreApplication::applicationPid() ? QStringLiteral("the program's 0x%1").arg(under, 0, 16)
                                                                             : QStringLiteral("0x%1 of pid %2").arg(under, 0, 16).arg(pid));
        if (state == m_last)
            return;
        m_last = state;
        const QPoint at = m_hand.server().pointerPosition();
        m_lines << QStringLiteral("  look %1: %2 at (%3,%4)").arg(m_looks).arg(state).arg(at.x()).arg(at.y());
        if (m_lines.size() > 40)
            m_lines.removeFirst();
    }
    std::string text() const { return m_lines.join(u'\n').toStdString(); }

private:
    static constexpr const char* kindNames[] = {"pinned", "edge", "menu", "app menu", "gesture drawer", "preview ", "?"};
    X11Hand& m_hand;
    PanelController& m_panel;
    QString m_last;
    QStringList m_lines;
    int m_looks = 0;
};

// The panel revealed at the left edge (unless it shows), and the pointer resting on it; whether
// it shows with the pointer there, with what the reveal saw when it does not.
inline ::testing::AssertionResult revealPanelByHand(X11Hand& hand, PanelController& panel, const std::function<void()>& step,
                                                    const std::function<bool(const std::function<bool()>&)>& until)
{
    PanelRevealTrace trace(hand, panel);
    const auto stepAndLook = [&] {
        step();
        trace.look();
    };
    const auto holds = [&](const std::function<bool()>& done) {
        return until([&] {
            trace.look();
            return done();
        });
    };
    trace.look();
    // A panel shown for another reason (at start, by the shortcut) goes when another window takes
    // the keyboard: the edge holds it while the pointer stays on it.
    if (!panel.isShown() || !panel.displayReasons().contains(PanelDisplayReason::edgeHover())) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        hand.moveTo({screen.left(), screen.center().y()}, stepAndLook);
        if (!holds([&] {
                return panel.isShown() && panel.displayReasons().contains(PanelDisplayReason::edgeHover())
                       && panelRestingPlace(hand, panel).has_value();
            }))
            return ::testing::AssertionFailure() << "never shown at the edge:\n" << trace.text();
    }
    const std::optional<QPoint> place = panelRestingPlace(hand, panel);
    if (!place)
        return ::testing::AssertionFailure() << "gone before the pointer came onto it:\n" << trace.text();
    hand.moveTo(*place, stepAndLook);
    if (!holds([&] { return panel.isShown(); }))
        return ::testing::AssertionFailure() << "gone with the pointer on it:\n" << trace.text();
    return ::testing::AssertionSuccess();
}

} // namespace quaymark::testing
