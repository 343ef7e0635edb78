#include "Views/WindowLayout/WindowLayoutHostingView.hpp"

#include "Services/WindowLayout/WindowLayoutSurfaces.hpp"

#include <QVBoxLayout>

namespace quaymark {

WindowLayoutHostingView::WindowLayoutHostingView(QWidget* rootView, QWidget* parent) : QWidget(parent), m_rootView(rootView)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_rootView)
        layout->addWidget(m_rootView);
}

QSize WindowLayoutHostingView::sizeHint() const
{
    return m_rootView ? m_rootView->sizeHint() : QSize(0, 0);
}

QWidget* WindowLayoutPanels::makePanel(bool takesKeyboard)
{
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | (takesKeyboard ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus));
    panel->setObjectName(QString::fromLatin1(kWindowLayoutPanelIdentifier));
    panel->setProperty(kWindowLayoutPanelIdentifier, true);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    panel->setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

WindowLayoutHostingView* WindowLayoutPanels::contentView(const QWidget& panel)
{
    return panel.findChild<WindowLayoutHostingView*>(QString(), Qt::FindDirectChildrenOnly);
}

void WindowLayoutPanels::setContentView(QWidget& panel, WindowLayoutHostingView* content)
{
    if (WindowLayoutHostingView* old = contentView(panel)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (content)
        panel.layout()->addWidget(content);
}

} // namespace quaymark
