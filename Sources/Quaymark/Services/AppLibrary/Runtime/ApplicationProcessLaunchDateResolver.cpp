#include "Services/AppLibrary/Runtime/ApplicationProcessLaunchDateResolver.hpp"

namespace quaymark {

std::optional<QDateTime> ApplicationProcessLaunchDateResolver::resolve(const QList<platform::RunningApplication>& applications,
                                                                       const ApplicationDrawerRuntimeEnvironment& environment)
{
    std::optional<QDateTime> earliest;
    for (const platform::RunningApplication& application : applications) {
        std::optional<QDateTime> date = application.launchDate;
        if (!date && application.pid > 0) {
            if (const auto record = environment.processRecord(application.pid); record && record->startTime)
                date = record->startTime;
        }
        if (date && date->isValid() && (!earliest || *date < *earliest))
            earliest = date;
    }
    return earliest;
}

} // namespace quaymark
