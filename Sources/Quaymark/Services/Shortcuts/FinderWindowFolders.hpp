#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace quaymark {

namespace platform {
class FileManagerScripting;
class Permissions;
} // namespace platform

// The folders the file manager's windows show, asked of it by a short script. Only asked while
// this program may already script the file manager, so asking never brings up its consent prompt.
namespace FinderWindowFolders {

// How long the file manager has to answer.
inline constexpr Duration timeout = seconds(1.0);
// Lines of its answer read at most.
inline constexpr int maximumFolders = 256;

// The script: for each window, inside a try (a window whose target is no folder is skipped), the
// POSIX path of its target followed by a line feed.
QString script();
// The keys of the answer's lines: UTF-8 text split at line feeds, empty lines dropped; an answer
// that is no UTF-8 counts as empty. Only absolute paths count.
QSet<QString> parse(const QByteArray& answer);
// Runs the script (blocking: off the main thread). Empty without the automation permission for
// the file manager, when it cannot be run, fails or does not answer within the time-out.
QSet<QString> read(platform::FileManagerScripting& scripting, const platform::Permissions* permissions);

} // namespace FinderWindowFolders
} // namespace quaymark
