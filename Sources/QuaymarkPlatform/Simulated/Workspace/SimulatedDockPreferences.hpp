#pragma once

#include "Platform/Workspace/DockPreferences.hpp"

#include <QByteArray>
#include <QMutex>

namespace quaymark::platform {

// The simulated Dock's preferences: a JSON text {"persistent-others": [...]} that tests set.
class SimulatedDockPreferences final : public DockPreferences {
public:
    // Preferences larger than this read as none.
    static constexpr qsizetype kMaximumPreferencesBytes = 1024 * 1024;

    QJsonArray persistentOthers() const override;
    void setPreferencesJson(QByteArray json);

private:
    mutable QMutex m_mutex;
    QByteArray m_json;
};

} // namespace quaymark::platform
