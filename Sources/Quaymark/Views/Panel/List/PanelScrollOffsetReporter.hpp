#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScrollArea>

namespace quaymark {

class PanelListScrollSpy;
class PanelPageTransition;

// Sits on the vertical list's scrolled content and finds the scroll view around it: keeps the
// top-fade flag in step with the scroll position (on once scrolled more than half a point below
// the top), turns off bouncing at the ends, hands the scroll view to the page transition and its
// clip view with a clamping scroll handler to the scroll spy, and makes the spy recompute whenever
// the list scrolls or changes height. None of them keeps the scroll view alive. Main thread.
class PanelScrollOffsetReporter : public QObject {
    Q_OBJECT
public:
    static constexpr double topFadeThreshold = 0.5;
    // Whether the list scrolled to `y` fades its top edge; above the top counts as 0.
    static constexpr bool topFadeAt(double y) { return (y > 0 ? y : 0) > topFadeThreshold; }

    PanelScrollOffsetReporter(QWidget* content, PanelPageTransition& transition, PanelListScrollSpy& spy);
    ~PanelScrollOffsetReporter() override;

    bool showsTopFade() const { return m_showsTopFade; }
    QScrollArea* scrollView() const { return m_scrollView; }

    // Looks again for the enclosing scroll view (at once; moves of the content do it a turn later).
    void refreshScrollView();
    void reportOffset();

    // Scrolls so that the document y is at the top, kept within 0 ... (document height − visible
    // height); answers the y used, 0 without a scroll view or document.
    static double scroll(QScrollArea* scrollView, double documentY);

Q_SIGNALS:
    void showsTopFadeChanged(bool shows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshScrollViewSoon();
    void configureScrollView(QScrollArea* scrollView);
    void removeObserver();
    void setShowsTopFade(bool shows);

    QPointer<QWidget> m_content;
    PanelPageTransition& m_transition;
    PanelListScrollSpy& m_spy;
    QPointer<QScrollArea> m_scrollView;
    QMetaObject::Connection m_observer;
    QMetaObject::Connection m_frameObserver;
    QMetaObject::Connection m_destroyedObserver;
    bool m_showsTopFade = false;
    bool m_refreshQueued = false;
};

} // namespace quaymark
