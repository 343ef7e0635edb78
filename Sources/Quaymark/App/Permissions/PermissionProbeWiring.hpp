#pragma once

#include <QString>

class QObject;

namespace quaymark {

class QuaymarkFolders;
class Scheduler;

namespace platform {
struct Platform;
}

// The permission self-probes of the running program: its permission states kept in the private
// runtime folder for the copies it starts, and the Automation probe over its workspace.
namespace PermissionProbeWiring {

// Installs both until `owner` goes; gives the state file's path (empty when none could be kept).
QString install(const platform::Platform& platform, const QuaymarkFolders& folders, Scheduler& scheduler, QObject* owner);

} // namespace PermissionProbeWiring

} // namespace quaymark
