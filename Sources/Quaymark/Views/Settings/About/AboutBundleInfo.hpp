#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// The build's version and distribution channel as the About page reads them.
struct AboutBundleInfo {
    static constexpr const char* fallbackVersion = "0.1.0";

    std::optional<QString> shortVersion;
    std::optional<QString> distributionChannel;

    // The program's version (the application's, else the build's) and its packaged channel.
    static AboutBundleInfo ofThisBuild();

    // The version shown: "0.1.0" when none is known.
    QString appVersion() const;
    // "Version 2.3.1", or "Version 2.3.1 (Local)" for a build made locally.
    QString appVersionText() const;
    // Only the exact "official" channel.
    bool isOfficialDistribution() const;
    bool isLocalDistribution() const;
};

} // namespace quaymark
