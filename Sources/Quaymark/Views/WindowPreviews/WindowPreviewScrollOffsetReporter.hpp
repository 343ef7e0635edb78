#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;

namespace quaymark {

// Tells whether a scroll area's content is scrolled down from its top by more than half a point;
// writes the answer only when it changes. Holds the scroll area weakly.
class WindowPreviewScrollOffsetReporter final : public QObject {
    Q_OBJECT
public:
    WindowPreviewScrollOffsetReporter(std::function<bool()> showsTopFade, std::function<void(bool)> setShowsTopFade,
                                      QObject* parent = nullptr);

    // Follows `scrollArea` (none: stops following and turns the fade off).
    void setScrollArea(QAbstractScrollArea* scrollArea);
    void refreshScrollView();
    void reportOffset();

private:
    std::function<bool()> m_showsTopFade;
    std::function<void(bool)> m_setShowsTopFade;
    QPointer<QAbstractScrollArea> m_candidate;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QMetaObject::Connection m_observer;
};

} // namespace quaymark
