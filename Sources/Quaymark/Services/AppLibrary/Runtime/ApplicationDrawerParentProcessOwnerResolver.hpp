#pragma once

#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QUrl>

#include <optional>

namespace quaymark {

// The application that started a helper: a regular application of the same user, from another
// bundle, found through the process table.
class ApplicationDrawerParentProcessOwnerResolver {
public:
    ApplicationDrawerParentProcessOwnerResolver() = delete;

    struct ProcessIdentity {
        qint32 parentPID = 0;
        quint32 userID = 0;
        bool operator==(const ProcessIdentity&) const = default;
    };
    // The parent and the user of a live process, from the process table; none for a pid of 0 or
    // less, a process that is gone or one the table will not describe. Any thread.
    static std::optional<ProcessIdentity> processIdentity(const platform::ProcessRecords* records, qint32 pid);

    static std::optional<QUrl> ownerApplicationURL(const platform::RunningApplication& application,
                                                   const ApplicationDrawerRuntimeEnvironment& environment);
};

} // namespace quaymark
