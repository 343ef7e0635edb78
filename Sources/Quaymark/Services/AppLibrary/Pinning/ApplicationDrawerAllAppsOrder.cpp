#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrder.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QHash>
#include <QSet>

namespace quaymark {

ApplicationDrawerAllAppsOrder::ApplicationDrawerAllAppsOrder(QuaymarkConfigurationStore* store) : m_store(store)
{
    if (!m_store)
        return;
    const std::optional<QByteArray> stored = m_store->withConfiguration([](const QuaymarkConfiguration& configuration) {
        const auto found = configuration.preferences.constFind(key);
        return found == configuration.preferences.constEnd() ? std::optional<QByteArray>() : std::optional<QByteArray>(*found);
    });
    if (stored)
        m_saved = ApplicationDrawerAllAppsOrderText::decode(*stored);
}

bool ApplicationDrawerAllAppsOrder::save(const QStringList& order)
{
    if (m_saved && *m_saved == order)
        return false;
    m_saved = order;
    if (m_store) {
        const QByteArray text = ApplicationDrawerAllAppsOrderText::encode(order);
        m_store->updateConfiguration([&text](QuaymarkConfiguration& configuration) { configuration.preferences.insert(key, text); });
    }
    return true;
}

} // namespace quaymark
