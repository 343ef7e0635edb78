#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quaymark {

namespace platform {
class Accessibility;
class ScriptRunner;
class Workspace;
} // namespace platform

// Whether Chromium browsers run JavaScript sent to them by Apple Events: the verdicts of the last
// probes (in memory only), the name and bundle identifier lookups, the probe itself and where the
// browser's menu keeps the option.
class BrowserJavaScriptAccessStore {
public:
    static constexpr Duration probeTimeout = Duration(2000);
    static constexpr int maximumMenuDepth = 6;

    static BrowserJavaScriptAccessStore& shared();

    // Remembers the verdict of the browser with that scripting name; unknown names change nothing.
    void record(const QString& browserName, bool isDisabled);
    bool isDisabled(const QString& bundleIdentifier) const;

    // The automation targets, in order: scripting name and bundle identifier.
    static const QList<std::pair<QString, QString>>& automationTargets();
    static std::optional<QString> bundleIdentifier(const QString& browserName);
    static std::optional<QString> appName(const QString& bundleIdentifier);

    // The probe's script, the name spliced in as a JavaScript literal.
    static QString probeScript(const QString& appName);
    // The probe's verdict: enabled or declined; none when the run failed or timed out (nothing
    // known). Blocks for up to 2 s: never call it on the main thread.
    static std::optional<bool> probeVerdict(platform::ScriptRunner& runner, const QString& appName);

    // The titles from the menu bar down to the option's item, or none.
    static std::optional<QStringList> menuPath(platform::Accessibility& accessibility,
                                               const platform::Workspace& workspace, const QString& bundleIdentifier);

private:
    static std::optional<QStringList> findJavaScriptMenuItem(platform::Accessibility& accessibility,
                                                             const platform::AccessibilityElement& element,
                                                             const QStringList& path, int depth);

    mutable std::mutex m_lock;
    QSet<QString> m_disabledBundleIdentifiers; // lower-cased
};

} // namespace quaymark
