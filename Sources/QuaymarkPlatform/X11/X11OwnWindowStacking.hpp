#pragma once

#include "Platform/Workspace/OwnWindowStacking.hpp"
#include "X11/X11WindowActions.hpp"

#include <memory>

namespace quaymark::platform {

// The window manager's _NET_CLIENT_LIST_STACKING, read when asked.
class X11OwnWindowStacking final : public OwnWindowStacking {
public:
    explicit X11OwnWindowStacking(std::shared_ptr<X11WindowActions> actions) : m_actions(std::move(actions)) {}

    QList<quint64> frontToBack() const override
    {
        QList<quint64> order;
        if (!m_actions)
            return order;
        const QList<quint32> bottomToTop = m_actions->stackingOrder();
        order.reserve(bottomToTop.size());
        for (auto it = bottomToTop.crbegin(); it != bottomToTop.crend(); ++it)
            order.append(*it);
        return order;
    }

private:
    std::shared_ptr<X11WindowActions> m_actions;
};

} // namespace quaymark::platform
