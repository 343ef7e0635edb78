#include "Views/Finder/FileList/FinderDrawerFileListMenuPresenter.hpp"

#include "Files/FileClipboardFormats.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Support/Menus/ActionMenuView.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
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

namespace {

// One queue for every list's facts: a menu is read at a time.
SerialQueue& fileListMenuQueue()
{
    static SerialQueue queue(QStringLiteral("FinderDrawerFileListMenu"));
    return queue;
}

// The newest secondary click of any list; an older one's facts open nothing.
quint64 fileListMenuGeneration = 0;

} // namespace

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
    const FinderDrawerFileListMenu::Actions actions = m_host.actions ? m_host.actions() : FinderDrawerFileListMenu::Actions{};
    const quint64 generation = ++fileListMenuGeneration;
    const QDeadlineTimer deadline(m_host.factsTimeoutMilliseconds);
    QPointer<FinderDrawerFileListMenuPresenter> self(this);
    fileListMenuQueue()
        .submit([request, sources = m_sources] { return FinderDrawerFileListMenu::readFacts(request, sources); })
        .then(QCoreApplication::instance(),
              [self, request, holdsFiles, actions, generation, deadline, globalPosition](const FinderDrawerFileListMenu::Facts& facts) {
                  if (generation != fileListMenuGeneration || deadline.hasExpired())
                      return;
                  const ActionMenu menu = FinderDrawerFileListMenu::build(request, facts, holdsFiles, actions);
                  if (menu.items.isEmpty())
                      return;
                  // A menu of its own: the list it opened from may be made anew while it is open.
                  QMenu* shown = ActionMenuView::popUpAt(menu, globalPosition);
                  shown->setObjectName(QStringLiteral("finderDrawerFileMenu"));
                  if (self)
                      Q_EMIT self->menuShown(shown);
              });
}

} // namespace quaymark
