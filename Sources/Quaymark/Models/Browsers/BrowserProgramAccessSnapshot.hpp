#pragma once

#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The generation of one access check of the browser and AI programs.
using BrowserProgramAccessGeneration = quint64;

// Whether a browser's tabs or an AI application's conversations may be read.
enum class BrowserProgramAccessState { checking, locked, needsRestart, unlocked };

// One running program whose access is to be determined.
struct BrowserProgramDescriptor {
    QString programID;
    qint32 processID = 0;
    QString appName;
    std::optional<QString> bundleIdentifier;
    BrowserProgramKind kind = BrowserProgramKind::otherBrowser;

    bool operator==(const BrowserProgramDescriptor&) const = default;
};

// The access state of one running browser or AI-assistant program.
struct BrowserProgramAccessSnapshot {
    QString programID;
    qint32 processID = 0;
    BrowserProgramKind kind = BrowserProgramKind::otherBrowser;
    QList<QuaymarkPermission> permissions; // what the program needs, in order
    BrowserProgramAccessState state = BrowserProgramAccessState::checking;
    BrowserProgramAccessGeneration accessGeneration = 0;

    bool operator==(const BrowserProgramAccessSnapshot&) const = default;
};

// Which access check a result belongs to, so that one arriving after a newer check is dropped.
struct BrowserProgramScanToken {
    QString programID;
    qint32 processID = 0;
    BrowserProgramAccessGeneration accessGeneration = 0;

    bool operator==(const BrowserProgramScanToken&) const = default;
};

} // namespace quaymark
