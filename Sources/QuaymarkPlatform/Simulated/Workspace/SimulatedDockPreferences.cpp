#include "Simulated/Workspace/SimulatedDockPreferences.hpp"

#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::platform {

QJsonArray SimulatedDockPreferences::persistentOthers() const
{
    QByteArray json;
    {
        QMutexLocker locker(&m_mutex);
        json = m_json;
    }
    if (json.size() > kMaximumPreferencesBytes)
        return {};
    return QJsonDocument::fromJson(json).object().value(QLatin1String("persistent-others")).toArray();
}

void SimulatedDockPreferences::setPreferencesJson(QByteArray json)
{
    QMutexLocker locker(&m_mutex);
    m_json = std::move(json);
}

} // namespace quaymark::platform
