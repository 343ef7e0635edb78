#include "Services/Browsers/Safari/SafariTabURLService.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QStringList>

#include <algorithm>
#include <limits>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

// A decimal integer: an optional sign, then digits only.
std::optional<qint64> safariDecimal(const QString& text)
{
    qsizetype from = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        from = 1;
    if (from == text.size() || text.size() - from > 12)
        return std::nullopt;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

SafariTabURLService::SafariTabURLService(std::shared_ptr<platform::ScriptRunner> runner, Duration timeout)
    : m_runner([runner](const platform::ScriptRequest& request) -> std::optional<QString> {
        return runner ? runAppleScript(*runner, request) : std::nullopt;
    })
    , m_platformRunner(std::move(runner))
    , m_timeout(timeout)
{
}

std::optional<quint64> SafariTabURLService::answerGeneration() const
{
    return m_platformRunner ? m_platformRunner->answerGeneration(platform::ScriptOperation::safariTabURLs) : std::nullopt;
}

SafariTabURLService::SafariTabURLService(ScriptRunnerFunction runner, Duration timeout)
    : m_runner(std::move(runner)), m_timeout(timeout)
{
}

platform::ScriptRequest SafariTabURLService::script(const QList<quint32>& windowIDs, Duration timeout)
{
    QList<quint32> ids = windowIDs;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList decimal;
    QVariantList parameter;
    for (const quint32 id : std::as_const(ids)) {
        decimal << QString::number(id);
        parameter << qint64(id);
    }
    // Only the window numbers are spliced in, written as decimal integers.
    const QString source = QStringList{
        QStringLiteral("on oneLine(theText)"),
        QStringLiteral("\tset AppleScript's text item delimiters to {return, linefeed}"),
        QStringLiteral("\tset thePieces to text items of theText"),
        QStringLiteral("\tset AppleScript's text item delimiters to \" \""),
        QStringLiteral("\tset joinedText to thePieces as text"),
        QStringLiteral("\tset AppleScript's text item delimiters to \"\""),
        QStringLiteral("\treturn joinedText"),
        QStringLiteral("end oneLine"),
        QString(),
        QStringLiteral("tell application id \"com.apple.Safari\""),
        QStringLiteral("\tif it is not running then return \"\""),
        QStringLiteral("\tset requestedWindowIDs to {%1}").arg(decimal.join(QStringLiteral(", "))),
        QStringLiteral("\tset fieldSeparator to character id 31"),
        QStringLiteral("\tset recordSeparator to character id 30"),
        QStringLiteral("\tset outputText to \"\""),
        QStringLiteral("\trepeat with safariWindow in windows"),
        QStringLiteral("\t\tset safariWindowID to id of safariWindow as integer"),
        QStringLiteral("\t\tif requestedWindowIDs contains safariWindowID then"),
        QStringLiteral("\t\t\tset tabCounter to 0"),
        QStringLiteral("\t\t\trepeat with safariTab in tabs of safariWindow"),
        QStringLiteral("\t\t\t\tset tabCounter to tabCounter + 1"),
        QStringLiteral("\t\t\t\tset tabTitle to \"\""),
        QStringLiteral("\t\t\t\tset tabURL to \"\""),
        QStringLiteral("\t\t\t\ttry"),
        QStringLiteral("\t\t\t\t\tset tabTitle to my oneLine(name of safariTab as text)"),
        QStringLiteral("\t\t\t\tend try"),
        QStringLiteral("\t\t\t\ttry"),
        QStringLiteral("\t\t\t\t\tset tabURL to my oneLine(URL of safariTab as text)"),
        QStringLiteral("\t\t\t\tend try"),
        QStringLiteral("\t\t\t\tif tabURL is not \"\" then set outputText to outputText & safariWindowID & fieldSeparator & "
                       "tabCounter & fieldSeparator & tabTitle & fieldSeparator & tabURL & recordSeparator"),
        QStringLiteral("\t\t\tend repeat"),
        QStringLiteral("\t\tend if"),
        QStringLiteral("\tend repeat"),
        QStringLiteral("\treturn outputText"),
        QStringLiteral("end tell"),
    }.join(QLatin1Char('\n'));
    return platform::ScriptRequest{bundleIdentifier, platform::ScriptLanguage::AppleScript, source,
                                   platform::ScriptOperation::safariTabURLs,
                                   QVariantMap{{QStringLiteral("windowIDs"), parameter}}, timeout};
}

QHash<SafariTabURLKey, QString> SafariTabURLService::urls(qint32 ownerPID, const QList<quint32>& windowIDs)
{
    Q_UNUSED(ownerPID) // the script names Safari by its bundle identifier
    if (windowIDs.isEmpty() || !m_runner)
        return {};
    const std::optional<QString> output = m_runner(script(windowIDs, m_timeout));
    if (!output)
        return {};
    return parse(*output, fieldSeparator, recordSeparator);
}

QHash<SafariTabURLKey, QString> SafariTabURLService::parse(const QString& output, const QString& fieldSeparator,
                                                          const QString& recordSeparator)
{
    QHash<SafariTabURLKey, QString> addresses;
    for (const QString& record : output.split(recordSeparator)) {
        if (record.isEmpty())
            continue;
        const QStringList fields = record.split(fieldSeparator);
        if (fields.size() != 4)
            continue;
        const auto window = safariDecimal(fields[0]);
        if (!window || *window < 0 || *window > qint64(std::numeric_limits<quint32>::max()))
            continue;
        const auto position = safariDecimal(fields[1]);
        if (!position || *position < 1 || *position > std::numeric_limits<int>::max())
            continue;
        const QString address = fields[3].trimmed();
        if (address.isEmpty())
            continue;
        // Safari counts tab positions from 1; the keys count from 0.
        addresses.insert(SafariTabURLKey{quint32(*window), int(*position - 1)}, address);
    }
    return addresses;
}

std::optional<QString> SafariTabURLService::runAppleScript(platform::ScriptRunner& runner, const platform::ScriptRequest& request)
{
    const platform::ScriptResult result = QCoro::waitFor(runner.run(request));
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace quaymark
