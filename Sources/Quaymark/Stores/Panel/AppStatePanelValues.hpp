#pragma once

#include "Settings/AppSettings.hpp"

#include <QDateTime>
#include <QSet>
#include <QUuid>

namespace quaymark {

// The central state's panel values: the settings and what the panel's behaviour follows.
struct AppStatePanelValues {
    AppSettings settings;
    bool isSystemDockDisabled = false;
    QSet<QUuid> uncommonShortcutIDs;
    QDateTime lastPanelScrollActivityAt; // distant past until the first scroll
};

} // namespace quaymark
