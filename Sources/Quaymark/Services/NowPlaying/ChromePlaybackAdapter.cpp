#include "Services/NowPlaying/ChromePlaybackAdapter.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/NowPlaying/ChromePlaybackScripts.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace ChromePlaybackScriptReader {

namespace chrome_playback_adapter_detail {

platform::ScriptRequest request(const QString& browserName, Duration timeout)
{
    platform::ScriptRequest request;
    request.targetBundleIdentifier = BrowserJavaScriptAccessStore::bundleIdentifier(browserName).value_or(QString());
    request.language = platform::ScriptLanguage::JavaScript;
    request.timeout = timeout;
    request.parameters.insert(QStringLiteral("browserName"), browserName);
    return request;
}

// A JSON integer: a whole number that fits an int.
std::optional<int> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

} // namespace chrome_playback_adapter_detail

using namespace chrome_playback_adapter_detail;

platform::ScriptRequest listingRequest(const QString& browserName, Duration timeout)
{
    platform::ScriptRequest listing = request(browserName, timeout);
    listing.source = ChromePlaybackScripts::candidateListing(browserName);
    listing.operation = platform::ScriptOperation::chromiumPlaybackCandidates;
    return listing;
}

platform::ScriptRequest readingRequest(const ChromePlaybackCandidate& candidate, Duration timeout)
{
    platform::ScriptRequest reading = request(candidate.browserName, timeout);
    reading.source = ChromePlaybackScripts::tabReading(candidate);
    reading.operation = platform::ScriptOperation::chromiumPlaybackTab;
    reading.parameters.insert(QStringLiteral("windowID"), candidate.windowID);
    reading.parameters.insert(QStringLiteral("tabID"), candidate.tabID);
    reading.parameters.insert(QStringLiteral("tabIndex"), candidate.tabIndex);
    return reading;
}

ChromePlaybackScriptResult scriptResult(const platform::ScriptResult& result)
{
    if (result)
        return ChromePlaybackScriptResult::output(result->trimmed());
    if (result.error().kind == platform::ScriptErrorKind::TimedOut)
        return ChromePlaybackScriptResult::timedOut();
    return ChromePlaybackScriptResult::failed();
}

std::optional<QList<ChromePlaybackCandidate>> candidates(const ChromePlaybackScriptResult& result, const QString& browserName)
{
    if (result.kind != ChromePlaybackScriptResult::Kind::output)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ChromePlaybackCandidate> list;
    for (const QJsonValue& element : document.array()) {
        const QJsonObject object = element.toObject();
        const QJsonValue windowID = object.value(QStringLiteral("windowID"));
        const QJsonValue tabID = object.value(QStringLiteral("tabID"));
        const auto tabIndex = integer(object.value(QStringLiteral("tabIndex")));
        const auto priority = integer(object.value(QStringLiteral("priority")));
        if (!element.isObject() || !windowID.isString() || !tabID.isString() || !tabIndex || !priority)
            return std::nullopt;
        list.append({browserName, windowID.toString(), tabID.toString(), *tabIndex, *priority});
    }
    return list;
}

ChromePlaybackReadResult readResult(const ChromePlaybackScriptResult& result, const ChromePlaybackCandidate& candidate)
{
    using Kind = ChromePlaybackReadResult::Kind;
    switch (result.kind) {
    case ChromePlaybackScriptResult::Kind::timedOut:
        return ChromePlaybackReadResult::of(Kind::timedOut);
    case ChromePlaybackScriptResult::Kind::failed:
        return ChromePlaybackReadResult::of(Kind::failed);
    case ChromePlaybackScriptResult::Kind::output:
        break;
    }
    if (result.text == QLatin1String("null"))
        return ChromePlaybackReadResult::of(Kind::noMedia);
    if (result.text == QLatin1String("\"javascript-disabled\""))
        return ChromePlaybackReadResult::of(Kind::javaScriptDisabled);
    const QJsonDocument document = QJsonDocument::fromJson(result.text.toUtf8());
    if (!document.isObject())
        return ChromePlaybackReadResult::of(Kind::noMedia);
    const QJsonObject object = document.object();
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue subtitle = object.value(QStringLiteral("subtitle"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue artwork = object.value(QStringLiteral("artworkURL"));
    const QJsonValue duration = object.value(QStringLiteral("duration"));
    const QJsonValue elapsed = object.value(QStringLiteral("elapsed"));
    const QJsonValue isPlaying = object.value(QStringLiteral("isPlaying"));
    if (!title.isString() || !subtitle.isString() || !url.isString() || !duration.isDouble() || !elapsed.isDouble()
        || !isPlaying.isBool() || !(artwork.isUndefined() || artwork.isNull() || artwork.isString()))
        return ChromePlaybackReadResult::of(Kind::noMedia);
    const QUrl address(url.toString(), QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty())
        return ChromePlaybackReadResult::of(Kind::noMedia);

    ChromePlaybackSource source;
    source.browserName = candidate.browserName;
    source.windowID = candidate.windowID;
    source.tabID = candidate.tabID;
    source.tabIndex = candidate.tabIndex;
    source.title = cleanTitle(title.toString());
    source.subtitle = subtitle.toString();
    source.url = address;
    if (artwork.isString()) {
        const QUrl artworkAddress(artwork.toString(), QUrl::StrictMode);
        if (artworkAddress.isValid() && !artworkAddress.isEmpty())
            source.artworkURL = artworkAddress;
    }
    source.duration = duration.toDouble();
    source.elapsed = elapsed.toDouble();
    source.isPlaying = isPlaying.toBool();
    return ChromePlaybackReadResult::of(std::move(source));
}

QString cleanTitle(const QString& title)
{
    QString cleaned = title.trimmed();
    for (const QString& ending : {QStringLiteral(" - YouTube"), QStringLiteral(" \u2014 YouTube"), QStringLiteral(" | YouTube")}) {
        if (cleaned.endsWith(ending)) {
            cleaned.chop(ending.size());
            break;
        }
    }
    return cleaned.trimmed();
}

} // namespace ChromePlaybackScriptReader

ChromePlaybackAdapter ChromePlaybackAdapter::scripted(Runner runner)
{
    ChromePlaybackAdapter adapter;
    adapter.candidates = [runner](const QString& browserName, Duration timeout) {
        return ChromePlaybackScriptReader::candidates(runner(ChromePlaybackScriptReader::listingRequest(browserName, timeout)),
                                                      browserName);
    };
    adapter.read = [runner](const ChromePlaybackCandidate& candidate, Duration timeout) {
        return ChromePlaybackScriptReader::readResult(runner(ChromePlaybackScriptReader::readingRequest(candidate, timeout)),
                                                      candidate);
    };
    return adapter;
}

ChromePlaybackAdapter::Runner ChromePlaybackAdapter::runnerFor(std::shared_ptr<platform::ScriptRunner> scriptRunner)
{
    return [scriptRunner = std::move(scriptRunner)](const platform::ScriptRequest& request) {
        if (!scriptRunner)
            return ChromePlaybackScriptResult::failed();
        return ChromePlaybackScriptReader::scriptResult(QCoro::waitFor(scriptRunner->run(request)));
    };
}

} // namespace quaymark
