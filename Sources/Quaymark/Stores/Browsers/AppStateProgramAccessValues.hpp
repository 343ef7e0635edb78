#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"

#include <QHash>
#include <QString>
#include <QUuid>

namespace quaymark {

// The access bookkeeping of the browser and AI programs (the published map is in TabValues).
struct AppStateProgramAccessValues {
    quint64 nextAccessGeneration = 0; // the last access generation handed out
    // Per program, the access generation a recovery was last scheduled for.
    QHash<QString, quint64> recoveryScheduledGenerationByProgramID;
    // Per program, the recovery still waiting for a window scan that covers it.
    QHash<QString, BrowserProgramScanToken> pendingBrowserProgramRecoveryTokens;
    // Per app id, the identifier of a pending force-quit request.
    QHash<QString, QUuid> forceQuitRequestTokens;
};

} // namespace quaymark
