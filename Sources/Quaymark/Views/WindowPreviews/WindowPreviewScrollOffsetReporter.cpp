#include "Views/WindowPreviews/WindowPreviewScrollOffsetReporter.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quaymark {

WindowPreviewScrollOffsetReporter::WindowPreviewScrollOffsetReporter(std::function<bool()> showsTopFade,
                                                                     std::function<void(bool)> setShowsTopFade,
                                                                     QObject* parent)
    : QObject(parent)
    , m_showsTopFade(std::move(showsTopFade))
    , m_setShowsTopFade(std::move(setShowsTopFade))
{
}

void WindowPreviewScrollOffsetReporter::setScrollArea(QAbstractScrollArea* scrollArea)
{
    m_candidate = scrollArea;
    refreshScrollView();
}

void WindowPreviewScrollOffsetReporter::refreshScrollView()
{
    if (!m_candidate) {
        QObject::disconnect(m_observer);
        m_scrollArea = nullptr;
        if (m_showsTopFade())
            m_setShowsTopFade(false);
        return;
    }
    if (m_candidate == m_scrollArea) {
        reportOffset();
        return;
    }
    QObject::disconnect(m_observer);
    m_scrollArea = m_candidate;
    QPointer<WindowPreviewScrollOffsetReporter> self(this);
    m_observer = QObject::connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self)
            self->reportOffset();
    });
    reportOffset();
}

void WindowPreviewScrollOffsetReporter::reportOffset()
{
    bool scrolled = false;
    if (m_scrollArea)
        scrolled = std::max(m_scrollArea->verticalScrollBar()->value(), 0) > 0.5;
    if (m_showsTopFade() != scrolled)
        m_setShowsTopFade(scrolled);
}

} // namespace quaymark
