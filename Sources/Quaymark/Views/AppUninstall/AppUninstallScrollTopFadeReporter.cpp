#include "Views/AppUninstall/AppUninstallScrollTopFadeReporter.hpp"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace quaymark {

namespace {

// The scroll area whose viewport holds the widget, through any depth of content.
QAbstractScrollArea* enclosingScrollArea(const QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
            return area;
    return nullptr;
}

} // namespace

AppUninstallScrollTopFadeReporter::AppUninstallScrollTopFadeReporter(Binding binding, QWidget* parent)
    : QWidget(parent), m_binding(std::move(binding))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

AppUninstallScrollTopFadeReporter::~AppUninstallScrollTopFadeReporter()
{
    stopWatching();
}

bool AppUninstallScrollTopFadeReporter::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        refreshScrollViewSoon();
    return handled;
}

void AppUninstallScrollTopFadeReporter::refreshScrollViewSoon()
{
    // After the current turn of the event loop, when the widget tree is in place.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->refreshScrollView();
    });
}

void AppUninstallScrollTopFadeReporter::stopWatching()
{
    if (m_observer)
        disconnect(m_observer);
    m_observer = {};
    m_scrollArea = nullptr;
}

void AppUninstallScrollTopFadeReporter::refreshScrollView()
{
    QAbstractScrollArea* area = enclosingScrollArea(this);
    if (!area) {
        stopWatching();
        if (m_binding.get && m_binding.set && m_binding.get())
            m_binding.set(false);
        return;
    }
    if (area != m_scrollArea) {
        stopWatching();
        m_scrollArea = area;
        m_observer = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [self = QPointer(this)] {
            if (self)
                self->reportOffset();
        });
    }
    reportOffset();
}

void AppUninstallScrollTopFadeReporter::reportOffset()
{
    bool scrolled = false;
    if (m_scrollArea) {
        // How far the list is scrolled down; an overscroll above the top counts as none.
        const int offset = std::max(0, m_scrollArea->verticalScrollBar()->value());
        scrolled = offset > scrolledThreshold;
    }
    if (m_binding.get && m_binding.set && m_binding.get() != scrolled)
        m_binding.set(scrolled);
}

} // namespace quaymark
