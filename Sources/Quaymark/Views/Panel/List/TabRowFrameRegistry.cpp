#include "Views/Panel/List/TabRowFrameRegistry.hpp"

namespace quaymark {

namespace {
TabRowFrameRegistry* rowFrameRegistryInstalled = nullptr;
} // namespace

TabRowFrameRegistry::~TabRowFrameRegistry()
{
    if (rowFrameRegistryInstalled == this)
        rowFrameRegistryInstalled = nullptr;
}

TabRowFrameRegistry& TabRowFrameRegistry::shared()
{
    if (rowFrameRegistryInstalled)
        return *rowFrameRegistryInstalled;
    static TabRowFrameRegistry* fallback = new TabRowFrameRegistry();
    return *fallback;
}

void TabRowFrameRegistry::installShared(TabRowFrameRegistry* registry)
{
    rowFrameRegistryInstalled = registry;
}

void TabRowFrameRegistry::registerRow(const QString& rowID, QWidget* view)
{
    if (rowID.isEmpty())
        return;
    if (!view) {
        m_rows.remove(rowID);
        return;
    }
    m_rows.insert(rowID, view);
}

void TabRowFrameRegistry::unregisterRow(const QString& rowID, const QWidget* view)
{
    const auto found = m_rows.constFind(rowID);
    if (found == m_rows.cend())
        return;
    if (view && found->data() && found->data() != view)
        return; // another view took the id over
    m_rows.remove(rowID);
}

QWidget* TabRowFrameRegistry::rowView(const QString& rowID) const
{
    return m_rows.value(rowID).data();
}

std::optional<TabRowFrameRegistry::NextRow> TabRowFrameRegistry::nextRow(double y, const QWidget* view) const
{
    if (!view)
        return std::nullopt;
    std::optional<NextRow> best;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QWidget* row = it->data();
        if (!row || !view->isAncestorOf(row) || !row->isVisibleTo(view))
            continue;
        const double top = row->mapTo(view, QPointF(0, 0)).y();
        if (top < y - 0.5)
            continue;
        if (!best || top < best->top)
            best = NextRow{it.key(), top};
    }
    return best;
}

} // namespace quaymark
