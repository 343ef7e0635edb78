#pragma once

#include <QtGlobal>

namespace quaymark::SharedPoolJobs {

// Jobs handed to the shared pool since the process started (its queues' turns included).
quint64 posted();

} // namespace quaymark::SharedPoolJobs
