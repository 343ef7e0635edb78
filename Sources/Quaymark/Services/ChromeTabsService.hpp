#pragma once

#include "Foundation/Clock.hpp"
#include "Models/ChromeTabInfo.hpp"
#include "Models/ChromeWindowTabsInfo.hpp"
#include "Platform/ScriptRequest.hpp"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// Google Chrome (and, where an operation names one, another Chromium browser by its scripting
// name) read and driven through generated scripts. Holds no state of its own. Every call blocks
// the calling thread until its script ends or its time-out passes: call it off the main thread.
class ChromeTabsService {
public:
    // Every script runs with a limit; a call that names none gets this one.
    static constexpr Duration defaultScriptTimeout = seconds(5);

    // Script text in, the script's output out (none when it failed).
    using ScriptHook = std::function<std::optional<QString>(const QString& script)>;

    explicit ChromeTabsService(std::shared_ptr<platform::ScriptRunner> runner);

    // Used in place of the runner when set: by activate(tab) and by the batch actions.
    ScriptHook stableTabScriptRunner;
    ScriptHook batchScriptRunner;

    // The script's standard output, trimmed of its final line break; none when the script failed,
    // was refused or ran past its time-out (logged, with addresses redacted).
    std::optional<QString> runOsascript(platform::ScriptLanguage language, const QString& script,
                                        const QString& operation, const QVariantMap& parameters = {},
                                        std::optional<Duration> timeout = std::nullopt,
                                        const QString& targetBundleIdentifier = QStringLiteral("com.google.Chrome")) const;

    // --- Inventory (ChromeTabsService.cpp) ---

    // --- Tab and window actions (ChromeTabActions.cpp) ---

    // --- Batch actions (ChromeTabBatchActions.cpp) ---

    // --- Media playback probes (ChromeTabMedia.cpp) ---

    // --- New tabs and duplicates (ChromeTabInsertions.cpp) ---

private:
    std::shared_ptr<platform::ScriptRunner> m_runner;
};

} // namespace quaymark
