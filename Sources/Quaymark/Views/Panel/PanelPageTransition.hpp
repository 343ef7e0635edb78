#pragma once

#include "Foundation/Animator.hpp"
#include "Foundation/Scheduler.hpp"
#include "Support/Widgets/ConcealedWidget.hpp"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace quaymark {

class SnapshotOverlay;

// Replaces one page of the vertical list by another: covers the list with a picture of the old
// page, lets the model change underneath while the list is hidden, waits until the new page is
// laid out (up to half a second), pictures it and slides both pictures sideways for 0.3 s. The
// list's scroll view is handed in by the panel; the transition never owns it. Main thread.
class PanelPageTransition : public QObject {
    Q_OBJECT
public:
    static constexpr Duration reentryGuard = Duration(1500);
    static constexpr Duration pageWaitLimit = Duration(500);
    // The new page is pictured after two frames at the soonest, so that its layout has run.
    static constexpr Duration minimumPageWait = Duration(32);
    static constexpr double slideSeconds = 0.3;

    // `clock` stamps the starts (the scheduler's clock when none is given).
    explicit PanelPageTransition(Scheduler& scheduler, const Clock* clock = nullptr, QObject* parent = nullptr);
    ~PanelPageTransition() override;

    // The process-wide transition: the installed one, else one on the Qt timers made on first use.
    static PanelPageTransition& shared();
    static void installShared(PanelPageTransition* transition);

    void setScrollView(QScrollArea* scrollView);
    QScrollArea* scrollView() const;

    // Whether the model says the new page is built in full (then it counts as laid out).
    void setPageCompleteProbe(std::function<bool()> probe) { m_pageComplete = std::move(probe); }
    // Something the new page depends on changed: looks again whether it is ready.
    void pageMayBeReady();

    // Non-null while a transition shows.
    SnapshotOverlay* overlay() const;
    bool isActive() const { return overlay() != nullptr; }
    // The list's clip view while it is hidden under the overlay.
    QWidget* hiddenClip() const { return m_hiddenClip.widget(); }
    // A transition shows and started less than 1.5 s ago: a new one is not started.
    bool blocksNewTransition() const;
    quint64 generation() const { return m_generation; }

    // Runs `swap` (the model change) under the slide and `completion` once afterwards; true slides
    // the old page out to the left. Within the re-entry guard neither runs. Without a picture of
    // the old page both run at once, in order.
    void run(bool towardNext, std::function<void()> swap, std::function<void()> completion);

    // The visible part of the scroll view's document as it draws now; none when the view is not in
    // a window, has no document or nothing of it is visible.
    static std::optional<QPixmap> capturePage(const QScrollArea* scrollView);

Q_SIGNALS:
    // After the old overlay went (the slide ended, was superseded or had no new picture).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Waiting {
        quint64 generation = 0;
        Duration since{0};
        bool towardNext = true;
        QPointer<QWidget> document;
    };
    void finish();
    void checkNewPage(bool limitReached);
    bool newPageReady() const;
    void slide(const QPixmap& newPage, bool towardNext, quint64 generation);

    Scheduler& m_scheduler;
    const Clock& m_clock;
    QPointer<QScrollArea> m_scrollView;
    QPointer<SnapshotOverlay> m_overlay;
    ConcealedWidget m_hiddenClip;
    std::function<void()> m_completion;
    std::function<bool()> m_pageComplete;
    quint64 m_generation = 0;
    std::optional<Duration> m_startedAt;
    std::optional<Waiting> m_waiting;
    ScheduledTask m_earliestCheck;
    ScheduledTask m_latestCheck;
    Animator m_slide;
};

} // namespace quaymark
