#include "Views/Panel/List/PanelListScrollSpy.hpp"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quaymark {

namespace {
PanelListScrollSpy* scrollSpyInstalled = nullptr;
constexpr double kScrollSpyTopTolerance = 0.5;
constexpr double kScrollSpyTopOffset = 1;
constexpr int kScrollSpyFollowCorrections = 100;
} // namespace

PanelListScrollSpy::PanelListScrollSpy(QObject* parent) : PanelScrollSpyLink(parent) {}

PanelListScrollSpy::~PanelListScrollSpy()
{
    if (scrollSpyInstalled == this)
        scrollSpyInstalled = nullptr;
}

PanelListScrollSpy& PanelListScrollSpy::shared()
{
    if (scrollSpyInstalled)
        return *scrollSpyInstalled;
    static PanelListScrollSpy* fallback = new PanelListScrollSpy();
    return *fallback;
}

void PanelListScrollSpy::installShared(PanelListScrollSpy* spy)
{
    scrollSpyInstalled = spy;
}

void PanelListScrollSpy::registerAnchor(QWidget* view, const QString& groupID)
{
    if (!view)
        return;
    auto entry = std::find_if(m_headers.begin(), m_headers.end(), [&](const auto& e) { return e.first == groupID; });
    if (entry == m_headers.end()) {
        m_headers.append({groupID, {}});
        entry = m_headers.end() - 1;
    }
    QList<QPointer<QWidget>>& views = entry->second;
    views.removeIf([](const QPointer<QWidget>& weak) { return weak.isNull(); });
    const bool known = std::any_of(views.cbegin(), views.cend(), [&](const QPointer<QWidget>& weak) { return weak == view; });
    if (!known)
        views.append(view);
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // A zero timer runs once the events already posted (the layout passes that place the new
    // headers among them) are handled.
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        scrollToPendingGroup();
        refresh();
    });
}

double PanelListScrollSpy::scrollOffset() const
{
    if (!m_clipView)
        return 0;
    // A scroll area's viewport is scrolled by its scroll bar.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(m_clipView->parentWidget()))
        if (area->viewport() == m_clipView)
            return area->verticalScrollBar()->value();
    return 0;
}

QList<PanelListScrollSpy::HeaderTop> PanelListScrollSpy::shownTops() const
{
    QList<HeaderTop> tops;
    QWidget* clip = m_clipView;
    // Outside a window nothing is shown.
    if (!clip || clip->window() == clip)
        return tops;
    const QWidget* window = clip->window();
    const double clipTop = clip->mapTo(window, QPointF(0, 0)).y();
    for (const auto& [id, views] : m_headers) {
        // The most recently registered anchor that still exists inside the list.
        for (auto it = views.crbegin(); it != views.crend(); ++it) {
            const QWidget* view = *it;
            // A view not shown (its header waiting for its first layout) cannot be measured yet.
            if (!view || !clip->isAncestorOf(view) || !view->isVisible())
                continue;
            tops.append({id, view->mapTo(window, QPointF(0, 0)).y() - clipTop});
            break;
        }
    }
    return tops;
}

std::optional<QString> PanelListScrollSpy::pinnedGroup(const QList<HeaderTop>& tops, double offset)
{
    if (offset < kScrollSpyTopOffset)
        return std::nullopt;
    const HeaderTop* best = nullptr;
    for (const HeaderTop& top : tops)
        if (top.y <= kScrollSpyTopTolerance && (!best || top.y > best->y))
            best = &top;
    return best ? std::optional<QString>(best->id) : std::nullopt;
}

void PanelListScrollSpy::refresh()
{
    // Told at once of the scroll bar's moves: a list got too short for the followed offset has its
    // offset clamped, which is no one's scroll, even when the list grows back before the check.
    if (m_followedGroupID && !m_scrolling) {
        const double offset = scrollOffset();
        if (offset < m_followedOffset && offset >= scrollMaximum())
            m_followedOffset = offset;
    }
    // Measured a turn later, once the layout passes that move the header have run.
    if (m_followedGroupID && !m_scrolling && !m_followQueued) {
        m_followQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_followQueued = false;
            followScrolledGroup();
        });
    }
    std::optional<QString> pinned = pinnedGroup(shownTops(), scrollOffset());
    if (pinned == m_selectedGroupID)
        return;
    m_selectedGroupID = std::move(pinned);
    Q_EMIT selectedGroupIDChanged();
}

std::optional<double> PanelListScrollSpy::headerTop(const QString& groupID) const
{
    for (const HeaderTop& top : shownTops())
        if (top.id == groupID)
            return top.y + scrollOffset();
    return std::nullopt;
}

bool PanelListScrollSpy::scrollToDocumentY(double documentY)
{
    if (!m_scrollHandler)
        return false;
    m_scrollHandler(documentY);
    return true;
}

void PanelListScrollSpy::scrollTo(const QString& groupID)
{
    m_followedGroupID.reset();
    m_pendingGroupID = groupID;
    scrollToPendingGroup();
}

double PanelListScrollSpy::scrollMaximum() const
{
    if (m_clipView)
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(m_clipView->parentWidget()))
            if (area->viewport() == m_clipView)
                return area->verticalScrollBar()->maximum();
    return 0;
}

void PanelListScrollSpy::scrollFollowing(double documentY)
{
    m_scrolling = true;
    m_scrollHandler(documentY);
    m_scrolling = false;
    m_followedOffset = scrollOffset();
    // A list that did not go there cannot keep the header at the top.
    if (std::abs(std::min(documentY, scrollMaximum()) - m_followedOffset) > kScrollSpyTopTolerance)
        m_followedGroupID.reset();
}

void PanelListScrollSpy::followScrolledGroup()
{
    if (!m_followedGroupID || m_scrolling || !m_scrollHandler)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const double offset = scrollOffset();
    // Another offset is someone else's scroll, unless the list only got too short for the old one.
    const bool clamped = offset < m_followedOffset && offset == scrollMaximum();
    if (std::abs(offset - m_followedOffset) > kScrollSpyTopTolerance && !clamped) {
        m_followedGroupID.reset();
        return;
    }
    m_followedOffset = offset;
    const std::optional<double> top = headerTop(*m_followedGroupID);
    // Where the header would bring the list now, the content's end permitting.
    if (!top || std::abs(std::min(*top, scrollMaximum()) - offset) <= kScrollSpyTopTolerance)
        return;
    // A header that moves with every scroll would be chased for ever.
    if (++m_followCorrections > kScrollSpyFollowCorrections) {
        m_followedGroupID.reset();
        return;
    }
    scrollFollowing(*top);
    refresh();
}

void PanelListScrollSpy::scrollToPendingGroup()
{
    if (!m_pendingGroupID || !m_scrollHandler)
        return;
    // Measured once the layout passes still waiting have run: a header just built may otherwise
    // stand where a list too short for its new rows squeezed it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const std::optional<double> top = headerTop(*m_pendingGroupID);
    if (!top)
        return;
    m_followedGroupID = std::exchange(m_pendingGroupID, std::nullopt);
    m_followCorrections = 0;
    scrollFollowing(*top);
    refresh();
}

// --- Header anchor -------------------------------------------------------------------------------

PanelGroupHeaderAnchor::PanelGroupHeaderAnchor(QString groupID, QWidget* header, PanelListScrollSpy* spy)
    : QWidget(header)
    , m_groupID(std::move(groupID))
    , m_spy(spy ? spy : &PanelListScrollSpy::shared())
{
    setObjectName(QStringLiteral("groupHeaderAnchor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    follow();
    announce();
    // Shown with its parent, also when that is already on screen.
    show();
}

bool PanelGroupHeaderAnchor::event(QEvent* event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget()) {
        parentWidget()->removeEventFilter(this);
        for (const QPointer<QWidget>& holder : std::as_const(m_holders))
            if (holder)
                holder->removeEventFilter(this);
        m_holders.clear();
    }
    if (event->type() == QEvent::ParentChange)
        follow();
    if (event->type() == QEvent::Show)
        watchHolders();
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        announce();
    return QWidget::event(event);
}

bool PanelGroupHeaderAnchor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The header laid out anew: its place may have changed.
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        announce();
    // A widget the header stands in moved: the header moved in the list.
    else if (watched != parentWidget() && event->type() == QEvent::Move)
        announce();
    return QWidget::eventFilter(watched, event);
}

void PanelGroupHeaderAnchor::follow()
{
    if (QWidget* header = parentWidget()) {
        header->installEventFilter(this);
        setGeometry(header->rect());
        lower();
    }
    watchHolders();
}

void PanelGroupHeaderAnchor::watchHolders()
{
    const QWidget* clip = m_spy ? m_spy->clipView() : nullptr;
    QWidget* header = parentWidget();
    for (QWidget* up = header ? header->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget()) {
        // The list's document moves with every scroll, which moves no header in the list.
        if (up == clip || (clip && up->parentWidget() == clip))
            break;
        const bool watched = std::any_of(m_holders.cbegin(), m_holders.cend(),
                                         [up](const QPointer<QWidget>& holder) { return holder == up; });
        if (watched)
            continue;
        up->installEventFilter(this);
        m_holders.append(up);
    }
}

void PanelGroupHeaderAnchor::announce()
{
    if (m_spy)
        m_spy->registerAnchor(this, m_groupID);
}

} // namespace quaymark
