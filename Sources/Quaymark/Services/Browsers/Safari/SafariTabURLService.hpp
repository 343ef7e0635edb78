#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// The addresses of Safari's tabs, by window id and position, in one AppleScript run over the
// windows asked for. Blocks the calling thread while the script runs (at most its time-out, after
// which the interpreter is terminated, then killed, and reaped): call it off the main thread.
// Never logs; every failure gives an empty map.
class SafariTabURLService final : public SafariTabURLReader {
public:
    static inline const QString bundleIdentifier = QStringLiteral("com.apple.Safari");
    static constexpr Duration defaultTimeout = Duration(1500);
    // What the script writes between the fields of a record, and after each record.
    static inline const QString fieldSeparator = QString(QChar(0x1F));
    static inline const QString recordSeparator = QString(QChar(0x1E));

    // Runs the script; its output, or none when the run failed.
    using ScriptRunnerFunction = std::function<std::optional<QString>(const platform::ScriptRequest& request)>;

    explicit SafariTabURLService(std::shared_ptr<platform::ScriptRunner> runner, Duration timeout = defaultTimeout);
    explicit SafariTabURLService(ScriptRunnerFunction runner, Duration timeout = defaultTimeout);

    // No window ids: empty, and no script runs.
    QHash<SafariTabURLKey, QString> urls(qint32 ownerPID, const QList<quint32>& windowIDs) override;
    // The platform runner's answer generation of the script; none for a runner function.
    std::optional<quint64> answerGeneration() const override;

    // The script for these windows (distinct, ascending).
    static platform::ScriptRequest script(const QList<quint32>& windowIDs, Duration timeout = defaultTimeout);
    // The records of the script's answer. Positions count from 1 in the answer and from 0 in the
    // keys; malformed records are skipped and a later record replaces an earlier one of its key.
    static QHash<SafariTabURLKey, QString> parse(const QString& output, const QString& fieldSeparator,
                                                 const QString& recordSeparator);
    // Through the platform's runner; none when the script failed, was refused or timed out.
    static std::optional<QString> runAppleScript(platform::ScriptRunner& runner, const platform::ScriptRequest& request);

private:
    ScriptRunnerFunction m_runner;
    std::shared_ptr<platform::ScriptRunner> m_platformRunner; // none: a runner function was given
    Duration m_timeout;
};

} // namespace quaymark
