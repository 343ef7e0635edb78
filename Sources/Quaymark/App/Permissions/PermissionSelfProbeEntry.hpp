#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"
#include "Simulated/PermissionStateFile.hpp"

#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The entry of a self-probe copy of the program: before any application object, reads the one
// permission its switch asks for as a newly started process sees it, answers and ends. Makes no
// configuration, log or window.
class PermissionSelfProbeEntry {
public:
    // Ends the process when one of the switches is present (the first of Full Disk Access,
    // Screen Recording, Automation decides); otherwise returns at once.
    static void answerIfRequested(int argc, char* argv[]);

    // The states the running program left for its copies: the file named by the environment,
    // else the one in the runtime folder; else the simulated desktop's file as it starts.
    static platform::FreshProcessPermissionStates freshStates();
    // Full Disk Access on the user's own desktop: whether this process may open `folder`.
    static TCCPermissionStatus folderOpenStatus(const QString& folder);

    static TCCPermissionStatus fullDiskAccess(const platform::FreshProcessPermissionStates& states);
    static TCCPermissionStatus screenRecording(const platform::FreshProcessPermissionStates& states);
    static TCCPermissionStatus automation(const platform::FreshProcessPermissionStates& states, const QString& target);
};

} // namespace quaymark
