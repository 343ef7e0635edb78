#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// The folder a Finder window shows, asked of Finder by a script that finds the window by its
// title and frame. Answers are kept for a short while. Blocking; any thread (the clock too).
class FinderWindowContentsService {
public:
    static constexpr Duration scriptTimeout = seconds(2);
    static constexpr Duration answerLifetime = seconds(2);

    explicit FinderWindowContentsService(std::shared_ptr<platform::ScriptRunner> runner, const Clock* clock = nullptr);

    // A file URL of the folder; none when the window is not found, shows no folder or the script failed.
    std::optional<QUrl> folderURL(const WindowInfo& window);

    // The script: the POSIX path of the matching window's folder, or an empty line.
    static QString folderScript(const WindowInfo& window);

private:
    struct Answer {
        std::optional<QUrl> url;
        Duration at{0};
    };

    std::shared_ptr<platform::ScriptRunner> m_runner;
    const Clock* m_clock;
    std::mutex m_lock;
    QHash<QString, Answer> m_answers; // by window number, title and frame
};

} // namespace quaymark
