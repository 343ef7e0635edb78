#include "Views/Finder/FileList/FinderDrawerButtonAnchorView.hpp"

#include <QTimer>

namespace quaymark {

FinderDrawerButtonAnchorView::FinderDrawerButtonAnchorView(std::function<void(QWidget*)> onResolve, QWidget* parent)
    : QWidget(parent)
    , m_onResolve(std::move(onResolve))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    scheduleReport();
}

void FinderDrawerButtonAnchorView::update(std::function<void(QWidget*)> onResolve)
{
    m_onResolve = std::move(onResolve);
    scheduleReport();
}

void FinderDrawerButtonAnchorView::scheduleReport()
{
    QTimer::singleShot(0, this, [this] {
        if (m_onResolve)
            m_onResolve(this);
    });
}

} // namespace quaymark
