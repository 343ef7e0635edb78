#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark::platform {

// The software-update framework: it finds, downloads and installs new versions of the program.
// The program only starts it, asks it to check, answers its questions (user driver) and follows
// its progress (delegate). Everything is called and delivered on the main thread.

struct SoftwareUpdateItem {
    QString displayVersion;
    bool isInformationOnly = false;
    bool operator==(const SoftwareUpdateItem&) const = default;
};

struct SoftwareUpdateError {
    // The framework's own domain; "no update found" is reported in it with noUpdateCode.
    static constexpr const char* frameworkDomain = "QuaymarkSoftwareUpdate";
    static constexpr int noUpdateCode = 1001;

    QString domain;
    int code = 0;
    QString description;

    bool isNoUpdate() const { return domain == QLatin1String(frameworkDomain) && code == noUpdateCode; }
    bool operator==(const SoftwareUpdateError&) const = default;
};

// Progress of the framework's work.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    // Refusing gives the reason the framework may show or log.
    virtual std::optional<SoftwareUpdateError> mayPerformUpdateCheck() = 0;
    virtual void didFindValidUpdate(const SoftwareUpdateItem& item) = 0;
    virtual void didNotFindUpdate(const std::optional<SoftwareUpdateError>& error) = 0;
    virtual void willDownloadUpdate(const SoftwareUpdateItem& item) = 0;
    virtual void didDownloadUpdate(const SoftwareUpdateItem& item) = 0;
    virtual void didFailToDownloadUpdate(const SoftwareUpdateItem& item, const SoftwareUpdateError& error) = 0;
    virtual void willInstallUpdate(const SoftwareUpdateItem& item) = 0;
    virtual void didFinishUpdateCycle(const std::optional<SoftwareUpdateError>& error) = 0;
};

// What the framework tells the user through the program. The framework built here has no feed,
// so it finds no update to offer or install: its only request is the error of a check.
class SoftwareUpdaterUserDriver {
public:
    virtual ~SoftwareUpdaterUserDriver() = default;
    virtual void showUpdaterError(const SoftwareUpdateError& error, std::function<void()> acknowledgement) = 0;
};

class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual std::expected<void, SoftwareUpdateError> start() = 0;
    virtual void checkForUpdates() = 0;
    // Closes the framework's own update windows.
    virtual void dismissUpdateWindows() = 0;
};

class SoftwareUpdateFramework {
public:
    virtual ~SoftwareUpdateFramework() = default;
    // Whether a check can find anything: false for a build whose updates come another way.
    virtual bool hasFeed() const { return true; }
    // The driver and the delegate outlive the updater.
    virtual std::unique_ptr<SoftwareUpdater> makeUpdater(SoftwareUpdaterUserDriver& driver,
                                                         SoftwareUpdaterDelegate& delegate) = 0;
};

} // namespace quaymark::platform
