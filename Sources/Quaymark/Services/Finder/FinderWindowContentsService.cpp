#include "Services/Finder/FinderWindowContentsService.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QDir>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

QString finderContentsCacheKey(const WindowInfo& window)
{
    const QRectF& f = window.frame;
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(window.id)
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(window.title);
}

} // namespace

FinderWindowContentsService::FinderWindowContentsService(std::shared_ptr<platform::ScriptRunner> runner, const Clock* clock)
    : m_runner(std::move(runner)), m_clock(clock ? clock : &SystemClock::shared())
{
}

QString FinderWindowContentsService::folderScript(const WindowInfo& window)
{
    const QRectF& f = window.frame;
    const auto number = [](double value) { return QString::number(qRound64(value)); };
    // Finder's bounds are {left, top, right, bottom} with a top-left origin, as the frame.
    return QStringLiteral("set targetName to %1\n"
                          "set targetBounds to {%2, %3, %4, %5}\n"
                          "on near(a, b)\n"
                          "  return (a - b) ≤ 4 and (b - a) ≤ 4\n"
                          "end near\n"
                          "tell application \"Finder\"\n"
                          "  repeat with w in Finder windows\n"
                          "    if name of w is targetName then\n"
                          "      set b to bounds of w\n"
                          "      if my near(item 1 of b, item 1 of targetBounds) and my near(item 2 of b, item 2 of targetBounds) "
                          "and my near(item 3 of b, item 3 of targetBounds) and my near(item 4 of b, item 4 of targetBounds) then\n"
                          "        try\n"
                          "          return POSIX path of (target of w as alias)\n"
                          "        on error\n"
                          "          return \"\"\n"
                          "        end try\n"
                          "      end if\n"
                          "    end if\n"
                          "  end repeat\n"
                          "end tell\n"
                          "return \"\"")
        .arg(ScriptLiteral::appleScript(window.title), number(f.left()), number(f.top()), number(f.right()),
             number(f.bottom()));
}

std::optional<QUrl> FinderWindowContentsService::folderURL(const WindowInfo& window)
{
    const QString key = finderContentsCacheKey(window);
    const Duration now = m_clock->monotonic();
    {
        const std::lock_guard guard(m_lock);
        const auto kept = m_answers.constFind(key);
        if (kept != m_answers.cend() && now - kept->at < answerLifetime)
            return kept->url;
    }
    if (!m_runner)
        return std::nullopt;
    const QRectF& f = window.frame;
    platform::ScriptRequest request{QStringLiteral("com.apple.finder"),
                                    platform::ScriptLanguage::AppleScript,
                                    folderScript(window),
                                    platform::ScriptOperation::finderWindowFolder,
                                    {{QStringLiteral("title"), window.title},
                                     {QStringLiteral("x"), f.x()},
                                     {QStringLiteral("y"), f.y()},
                                     {QStringLiteral("width"), f.width()},
                                     {QStringLiteral("height"), f.height()}},
                                    scriptTimeout};
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    std::optional<QUrl> url;
    if (result) {
        const QString path = result->trimmed();
        if (path.startsWith(QLatin1Char('/')))
            url = QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    // A failed script is not kept: the next request asks again.
    if (result) {
        const std::lock_guard guard(m_lock);
        m_answers.insert(key, Answer{url, now});
    }
    return url;
}

} // namespace quaymark
