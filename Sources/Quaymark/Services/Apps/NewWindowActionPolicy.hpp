#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QSet>
#include <QString>

namespace quaymark {

namespace platform {
class Workspace;
}

// Whether the panel offers a New Window action for an application: not for applications that run
// without a Dock icon, nor for those known to have no windows of their own to make.
class NewWindowActionPolicy {
public:
    NewWindowActionPolicy() = delete;

    // Main thread. The workspace tells the activation policy of a running entry's process; a
    // process it does not know (or no workspace) leaves the bundle identifier to decide.
    static bool canShowNewWindowAction(const RunningAppInfo& app, const platform::Workspace* workspace);

    // Compared exactly.
    static const QSet<QString>& unsupportedBundleIdentifiers();
};

// The menu titles that mean New Window (English, simplified and traditional Chinese), normalised.
class NewWindowMenuTitlePolicy {
public:
    NewWindowMenuTitlePolicy() = delete;

    static const QSet<QString>& knownTitles();
    // Trimmed, without "…" and then "...", lower-cased.
    static QString normalized(const QString& title);
    static bool matches(const QString& title) { return knownTitles().contains(normalized(title)); }
};

} // namespace quaymark
