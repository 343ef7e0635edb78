#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/Workspace/ProcessRecords.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// What the drawer's runtime rules read of the machine: this program, the home and application
// folders, the workspace and the process table. A value; the workspace and the table outlive it.
struct ApplicationDrawerRuntimeEnvironment {
    qint32 ownPid = 0;
    std::optional<QString> ownBundleIdentifier;
    QString homePath;            // without a trailing slash
    QStringList applicationFolders; // each ending in "/"
    const platform::Workspace* workspace = nullptr;
    const platform::ProcessRecords* processRecords = nullptr;
    // The name shown for a bundle path (for example the catalogue's); none: its file name.
    std::function<QString(const QString& path)> displayNameAtPath;
    // The category of running programs outside the library (the catalogue's fallback).
    LaunchpadAppCategory fallbackCategory{QStringLiteral("other"), {}};

    // This process; the workspace's own bundle rule (both identifiers absent counts as equal).
    bool isOwnProcess(const platform::RunningApplication& application) const { return application.pid == ownPid; }
    bool hasOwnBundleIdentifier(const platform::RunningApplication& application) const;
    bool isOwnBundleIdentifier(const QString& bundleIdentifier) const;
    // Gone from the workspace, or its pid now names another program.
    bool isTerminated(const platform::RunningApplication& application) const;
    std::optional<platform::RunningApplication> runningApplication(qint32 pid) const;
    // The installed applications registered for a bundle identifier.
    QList<QUrl> registeredApplications(const QString& bundleIdentifier) const;
    QImage fileIcon(const QString& path) const;
    std::optional<platform::ProcessRecord> processRecord(qint32 pid) const;
    // The standardised path the workspace opens a library application at, by its identifier.
    std::optional<QString> applicationPath(const LaunchpadAppInfo& app) const;

    // "/Applications/", "/Library/Input Methods/" and the "applications" folder of every XDG data
    // folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
    static QStringList defaultApplicationFolders();
    // This process over the given workspace and process table.
    static ApplicationDrawerRuntimeEnvironment current(const platform::Workspace* workspace,
                                                       const platform::ProcessRecords* processRecords,
                                                       std::optional<QString> ownBundleIdentifier);
};

} // namespace quaymark
