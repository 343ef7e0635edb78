#pragma once

#include "Platform/System/PermissionStatus.hpp"

#include <QDateTime>
#include <QHash>
#include <QString>

class QObject;

namespace quaymark {

class QuaymarkFolders;

namespace platform {
struct Platform;
}

// Where the Automation readers find the stored grants. On the simulated desktop a database of the
// desktop's own shape is kept in the demo home from the simulated grants, rewritten off the main
// thread whenever they change; on a real desktop none exists and the self-probe answers.
namespace StoredAutomationGrantsWiring {

// Installs the readers' configuration until `owner` goes.
void install(const platform::Platform& platform, const QuaymarkFolders& folders, QObject* owner);

// Writes a database with one row per decided grant of `client` (allowed 2, denied 0), dated
// `now`, replacing the file at `path` whole; false when it could not be written.
bool writeDatabase(const QString& path, const QString& client, const QHash<QString, platform::PermissionStatus>& grants,
                   const QDateTime& now);

} // namespace StoredAutomationGrantsWiring

} // namespace quaymark
