#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"

#include <QEvent>

#include <cmath>

namespace quaymark {

namespace {
BrowserTabPreviewFrameStore* tabPreviewFrameStoreInstalled = nullptr;
} // namespace

BrowserTabPreviewFrameStore::~BrowserTabPreviewFrameStore()
{
    if (tabPreviewFrameStoreInstalled == this)
        tabPreviewFrameStoreInstalled = nullptr;
}

BrowserTabPreviewFrameStore& BrowserTabPreviewFrameStore::shared()
{
    if (tabPreviewFrameStoreInstalled)
        return *tabPreviewFrameStoreInstalled;
    static BrowserTabPreviewFrameStore* fallback = new BrowserTabPreviewFrameStore();
    return *fallback;
}

void BrowserTabPreviewFrameStore::installShared(BrowserTabPreviewFrameStore* store)
{
    tabPreviewFrameStoreInstalled = store;
}

std::optional<QRectF> BrowserTabPreviewFrameStore::screenFrame(const QWidget* view)
{
    if (!view || !view->isVisible())
        return std::nullopt;
    return QRectF(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
}

void BrowserTabPreviewFrameStore::report(const QString& id, QWidget* view,
                                         const std::optional<BrowserTabPreviewTarget>& target,
                                         ConversationProvider conversation)
{
    if (id.isEmpty() || !view || !view->isVisible())
        return;
    if (auto found = m_rows.find(id); found != m_rows.end() && found->view == view) {
        found->target = target;
        found->conversation = std::move(conversation);
        return;
    }
    m_rows.insert(id, Entry{view, target, std::move(conversation)});
}

void BrowserTabPreviewFrameStore::remove(const QString& id, const QWidget* view)
{
    const auto found = m_rows.constFind(id);
    if (found == m_rows.cend() || !found->view || found->view.data() != view)
        return;
    m_rows.remove(id);
}

std::optional<QRectF> BrowserTabPreviewFrameStore::frame(const QString& id) const
{
    const auto found = m_rows.constFind(id);
    return found == m_rows.cend() ? std::nullopt : screenFrame(found->view.data());
}

QWidget* BrowserTabPreviewFrameStore::rowView(const QString& id) const
{
    return m_rows.value(id).view.data();
}

std::optional<BrowserTabPreviewFrameStore::Row> BrowserTabPreviewFrameStore::nearest(QPointF point, bool tabsOnly) const
{
    std::optional<Row> best;
    double bestDistance = 0;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const std::optional<QRectF> frame = screenFrame(it->view.data());
        if (!frame || point.x() < frame->left() || point.x() > frame->right())
            continue;
        const double distance = point.y() < frame->top()      ? frame->top() - point.y()
                                : point.y() > frame->bottom() ? point.y() - frame->bottom()
                                                              : 0.0;
        if (distance > nearestRowReach || (best && distance >= bestDistance))
            continue;
        if (tabsOnly ? !it->target : !it->target && !it->conversation)
            continue;
        best = Row{it.key(), it->target, *frame, tabsOnly ? ConversationProvider() : it->conversation};
        bestDistance = distance;
    }
    return best;
}

std::optional<BrowserTabPreviewFrameStore::Row> BrowserTabPreviewFrameStore::nearestRow(QPointF screenPoint) const
{
    return nearest(screenPoint, false);
}

std::optional<BrowserTabPreviewFrameStore::Row> BrowserTabPreviewFrameStore::nearestTab(QPointF screenPoint) const
{
    return nearest(screenPoint, true);
}

namespace {
std::optional<BrowserTabPreviewRowFrames::Row> tabPreviewFrameStoreRow(const std::optional<BrowserTabPreviewFrameStore::Row>& row)
{
    if (!row)
        return std::nullopt;
    return BrowserTabPreviewRowFrames::Row{row->id, row->target, row->frame, row->conversation};
}
} // namespace

std::optional<BrowserTabPreviewRowFrames::Row> BrowserTabPreviewFrameStore::nearestTabRow(QPointF point) const
{
    return tabPreviewFrameStoreRow(nearestTab(point));
}

std::optional<BrowserTabPreviewRowFrames::Row> BrowserTabPreviewFrameStore::nearestAnyRow(QPointF point) const
{
    return tabPreviewFrameStoreRow(nearestRow(point));
}

void BrowserTabPreviewFrameStore::setBrowserArea(QWidget* view)
{
    m_browserArea = view;
}

BrowserTabPreviewRowFrameReader::BrowserTabPreviewRowFrameReader(QWidget* view, BrowserTabPreviewFrameStore* store)
    : QObject(view), m_view(view), m_store(store), m_usesShared(store == nullptr)
{
    view->installEventFilter(this);
}

BrowserTabPreviewRowFrameReader::~BrowserTabPreviewRowFrameReader()
{
    if (!m_id.isEmpty() && (m_usesShared || m_store))
        store().remove(m_id, m_view);
}

BrowserTabPreviewFrameStore& BrowserTabPreviewRowFrameReader::store() const
{
    return m_usesShared ? BrowserTabPreviewFrameStore::shared() : *m_store;
}

void BrowserTabPreviewRowFrameReader::update(const QString& id, const std::optional<BrowserTabPreviewTarget>& target,
                                             BrowserTabPreviewFrameStore::ConversationProvider conversation)
{
    if (!m_id.isEmpty() && m_id != id && (m_usesShared || m_store))
        store().remove(m_id, m_view);
    m_id = id;
    m_target = target;
    m_conversation = std::move(conversation);
    report();
}

void BrowserTabPreviewRowFrameReader::report()
{
    if (m_id.isEmpty() || (!m_usesShared && !m_store))
        return;
    store().report(m_id, m_view, m_target, m_conversation);
}

bool BrowserTabPreviewRowFrameReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        report();
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
