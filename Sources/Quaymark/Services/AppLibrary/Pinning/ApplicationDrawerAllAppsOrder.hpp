#pragma once

#include "Models/AppLibrary/ApplicationDrawerSection.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrderText.hpp"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;

// The order the user gave the drawer's all-apps section: application ids in a JSON array kept in
// the configuration's preferences map. Read once when the drawer's view is made; afterwards it
// changes only through save. Main thread only.
class ApplicationDrawerAllAppsOrder {
public:
    static inline const QString key = ApplicationDrawerAllAppsOrderText::key;

    // Reads the store (none: no store, nothing saved).
    explicit ApplicationDrawerAllAppsOrder(QuaymarkConfigurationStore* store);

    const std::optional<QStringList>& saved() const { return m_saved; }
    // Keeps and stores the order; false (nothing written) when it is the one saved.
    bool save(const QStringList& order);

private:
    QuaymarkConfigurationStore* m_store = nullptr;
    std::optional<QStringList> m_saved;
};

} // namespace quaymark
