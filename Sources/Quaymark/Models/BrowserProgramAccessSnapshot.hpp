#pragma once

#include "Models/BrowserProgramKind.hpp"
#include "Models/QuaymarkPermission.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// Whether a browser's tabs or an AI application's conversations may be read.
enum class BrowserProgramAccessState { checking, locked, needsRestart, unlocked };

// The access state of one running browser or AI-assistant program.
struct BrowserProgramAccessSnapshot {
    QString programID;
    qint32 processID = 0;
    BrowserProgramKind kind = BrowserProgramKind::otherBrowser;
    QList<QuaymarkPermission> permissions; // what the program needs, in order
    BrowserProgramAccessState state = BrowserProgramAccessState::checking;
    quint64 accessGeneration = 0;

    bool operator==(const BrowserProgramAccessSnapshot&) const = default;
};

} // namespace quaymark
