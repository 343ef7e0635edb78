#include "Views/Finder/FinderDrawerFileListMenuPresenter.hpp"

#include "Files/FileClipboardFormats.hpp"
#include "Support/Menus/ActionMenuView.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

namespace quaymark {

FinderDrawerFileListMenuPresenter::FinderDrawerFileListMenuPresenter(QWidget* widget, Host host,
                                                                     FinderDrawerFileListMenu::Sources sources, QObject* parent)
    : QObject(parent)
    , m_widget(widget)
    , m_host(std::move(host))
    , m_sources(std::move(sources))
{
    if (widget) {
        widget->setContextMenuPolicy(Qt::DefaultContextMenu);
        widget->installEventFilter(this);
    }
}

FinderDrawerFileListMenuPresenter::~FinderDrawerFileListMenuPresenter()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
}

bool FinderDrawerFileListMenuPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        openMenu(menuEvent->pos(), menuEvent->globalPos());
        menuEvent->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FinderDrawerFileListMenuPresenter::openMenu(const QPoint& position, const QPoint& globalPosition)
{
    if (m_host.cancelHoverPreview)
        m_host.cancelHoverPreview();
    FinderDrawerFileListMenu::Request request;
    request.items = m_host.itemsForClick ? m_host.itemsForClick(position) : QList<FinderDrawerFileItem>{};
    request.folderURL = m_host.folderURL ? m_host.folderURL() : QUrl();
    request.recentMoveTargets = m_host.recentMoveTargets ? m_host.recentMoveTargets() : QList<QUrl>{};
    const bool holdsFiles = m_host.clipboardHoldsFiles
        ? m_host.clipboardHoldsFiles()
        : !platform::FileClipboardFormats::fileURLs(QGuiApplication::clipboard()->mimeData()).isEmpty();
    const quint64 generation = ++m_generation;
    const QDeadlineTimer deadline(factsTimeoutMilliseconds);
    m_queue.submit([request, sources = m_sources] { return FinderDrawerFileListMenu::readFacts(request, sources); })
        .then(this, [this, request, holdsFiles, generation, deadline, globalPosition](const FinderDrawerFileListMenu::Facts& facts) {
            if (generation != m_generation || deadline.hasExpired() || !m_widget || !m_widget->isVisible())
                return;
            const FinderDrawerFileListMenu::Actions actions = m_host.actions ? m_host.actions() : FinderDrawerFileListMenu::Actions{};
            const ActionMenu menu = FinderDrawerFileListMenu::build(request, facts, holdsFiles, actions);
            if (menu.items.isEmpty())
                return;
            QMenu* shown = ActionMenuView::popUpAt(menu, globalPosition, m_widget);
            shown->setObjectName(QStringLiteral("finderDrawerFileMenu"));
            Q_EMIT menuShown(shown);
        });
}

} // namespace quaymark
