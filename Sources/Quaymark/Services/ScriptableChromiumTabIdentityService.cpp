#include "Services/ScriptableChromiumTabIdentityService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/ScriptLiteral.hpp"
#include "Platform/ScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace quaymark {

using platform::ScriptLanguage;
using platform::ScriptRequest;

namespace {

// Everything after the browser's name: lists every window with its tabs as JSON.
const char* const windowListingBody = R"();
const text = value => value == null ? "" : String(value);
const safe = (read, fallback) => {
  try { return read(); } catch (error) { return fallback; }
};
if (!browser.running()) {
  JSON.stringify([]);
} else {
  JSON.stringify(browser.windows().map(window => {
    const tabs = window.tabs;
    const tabIDs = tabs.id();
    const tabTitles = tabs.title();
    const tabURLs = tabs.url();
    return {
      windowID: String(window.id()),
      index: Number(window.index()),
      activeTabIndex: Number(window.activeTabIndex()),
      mode: text(safe(() => window.mode(), "normal")),
      bounds: window.bounds(),
      tabs: tabIDs.map((tabID, index) => ({
        tabID: String(tabID),
        index: index + 1,
        title: text(tabTitles[index]),
        url: text(tabURLs[index])
      }))
    };
  }));
})";

// Finds the tab by identifier in every window and acts on it; prints "1" when it did.
QString tabScript(const QString& bundleIdentifier, const QString& stableTabID, const char* action)
{
    return QStringLiteral("const browser = Application(%1);\n"
                          "const wanted = %2;\n"
                          "(() => {\n"
                          "  if (!browser.running()) return \"0\";\n"
                          "  for (const window of browser.windows()) {\n"
                          "    const tabs = window.tabs();\n"
                          "    for (let index = 0; index < tabs.length; index++) {\n"
                          "      if (String(tabs[index].id()) === wanted) {\n"
                          "        %3\n"
                          "        return \"1\";\n"
                          "      }\n"
                          "    }\n"
                          "  }\n"
                          "  return \"0\";\n"
                          "})();")
        .arg(ScriptLiteral::javaScript(bundleIdentifier), ScriptLiteral::javaScript(stableTabID),
             QString::fromLatin1(action));
}

constexpr double sameFrameTolerance = 4;

bool sameFrame(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) <= sameFrameTolerance && std::abs(a.y() - b.y()) <= sameFrameTolerance
        && std::abs(a.width() - b.width()) <= sameFrameTolerance && std::abs(a.height() - b.height()) <= sameFrameTolerance;
}

} // namespace

ScriptableChromiumTabIdentityService::ScriptableChromiumTabIdentityService(std::shared_ptr<platform::ScriptRunner> runner,
                                                                           Duration scriptTimeout)
    : m_runner(std::move(runner)), m_timeout(scriptTimeout)
{
}

QString ScriptableChromiumTabIdentityService::windowListingScript(const QString& bundleIdentifier)
{
    return QStringLiteral("const browser = Application(") + ScriptLiteral::javaScript(bundleIdentifier)
        + QString::fromUtf8(windowListingBody);
}

QString ScriptableChromiumTabIdentityService::closeScript(const QString& bundleIdentifier, const QString& stableTabID)
{
    return tabScript(bundleIdentifier, stableTabID, "tabs[index].close();");
}

QString ScriptableChromiumTabIdentityService::duplicateScript(const QString& bundleIdentifier, const QString& stableTabID)
{
    return tabScript(bundleIdentifier, stableTabID, "window.tabs.push(browser.Tab({url: tabs[index].url()}));");
}

std::optional<ScriptRequest> ScriptableChromiumTabIdentityService::windowListingRequest(const QString& bundleIdentifier) const
{
    if (!ScriptLiteral::isValidBundleIdentifier(bundleIdentifier))
        return std::nullopt;
    return ScriptRequest{bundleIdentifier, ScriptLanguage::JavaScript, windowListingScript(bundleIdentifier),
                         platform::ScriptOperation::chromiumWindowIdentities, {}, m_timeout};
}

std::optional<ScriptRequest> ScriptableChromiumTabIdentityService::closeRequest(const QString& bundleIdentifier,
                                                                               const QString& stableTabID) const
{
    if (!ScriptLiteral::isValidBundleIdentifier(bundleIdentifier) || stableTabID.isEmpty())
        return std::nullopt;
    return ScriptRequest{bundleIdentifier, ScriptLanguage::JavaScript, closeScript(bundleIdentifier, stableTabID),
                         platform::ScriptOperation::chromiumCloseTab, {{QStringLiteral("tabID"), stableTabID}}, m_timeout};
}

std::optional<ScriptRequest> ScriptableChromiumTabIdentityService::duplicateRequest(const QString& bundleIdentifier,
                                                                                   const QString& stableTabID) const
{
    if (!ScriptLiteral::isValidBundleIdentifier(bundleIdentifier) || stableTabID.isEmpty())
        return std::nullopt;
    return ScriptRequest{bundleIdentifier, ScriptLanguage::JavaScript, duplicateScript(bundleIdentifier, stableTabID),
                         platform::ScriptOperation::chromiumDuplicateTab, {{QStringLiteral("tabID"), stableTabID}},
                         m_timeout};
}

std::optional<QString> ScriptableChromiumTabIdentityService::runJavaScript(ScriptRequest request) const
{
    if (!m_runner)
        return std::nullopt;
    // Never without a limit: a browser that does not answer must not hold the caller.
    if (!request.timeout || *request.timeout > m_timeout)
        request.timeout = m_timeout;
    const QString operation = request.operation;
    const platform::ScriptResult result = QCoro::waitFor(m_runner->run(std::move(request)));
    if (!result) {
        QuaymarkDiagnostics::info(QStringLiteral("Browser tab script %1 failed: %2").arg(operation, result.error().message));
        return std::nullopt;
    }
    return *result;
}

std::optional<QList<ScriptableChromiumWindowIdentity>> ScriptableChromiumTabIdentityService::decodeWindows(const QString& output)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ScriptableChromiumWindowIdentity> windows;
    for (const QJsonValue& windowValue : document.array()) {
        if (!windowValue.isObject())
            return std::nullopt;
        const QJsonObject object = windowValue.toObject();
        if (!object.value(QStringLiteral("windowID")).isString() || !object.value(QStringLiteral("tabs")).isArray())
            return std::nullopt;
        ScriptableChromiumWindowIdentity window;
        window.windowID = object.value(QStringLiteral("windowID")).toString();
        window.index = object.value(QStringLiteral("index")).toInt();
        window.activeTabIndex = object.value(QStringLiteral("activeTabIndex")).toInt();
        window.mode = object.value(QStringLiteral("mode")).toString();
        const QJsonObject bounds = object.value(QStringLiteral("bounds")).toObject();
        window.bounds = QRectF(bounds.value(QStringLiteral("x")).toDouble(), bounds.value(QStringLiteral("y")).toDouble(),
                               bounds.value(QStringLiteral("width")).toDouble(),
                               bounds.value(QStringLiteral("height")).toDouble());
        for (const QJsonValue& tabValue : object.value(QStringLiteral("tabs")).toArray()) {
            const QJsonObject tab = tabValue.toObject();
            if (!tab.value(QStringLiteral("tabID")).isString())
                return std::nullopt;
            window.tabs.append({tab.value(QStringLiteral("tabID")).toString(), tab.value(QStringLiteral("index")).toInt(),
                                tab.value(QStringLiteral("title")).toString(), tab.value(QStringLiteral("url")).toString()});
        }
        windows.append(std::move(window));
    }
    return windows;
}

std::optional<QString> ScriptableChromiumTabIdentityService::stableTabID(const GenericTabInfo& tab,
                                                                         const QList<ScriptableChromiumWindowIdentity>& windows)
{
    QList<const ScriptableChromiumWindowIdentity*> candidates;
    for (const auto& window : windows) {
        if (sameFrame(window.bounds, tab.windowFrame))
            candidates.append(&window);
    }
    if (candidates.isEmpty()) {
        for (const auto& window : windows)
            candidates.append(&window);
    }
    const auto unique = [&](auto&& matches) -> std::optional<QString> {
        std::optional<QString> found;
        for (const auto* window : candidates) {
            for (const auto& t : window->tabs) {
                if (!matches(t))
                    continue;
                if (found)
                    return std::nullopt;
                found = t.tabID;
            }
        }
        return found;
    };
    if (const auto atPlace = unique([&](const auto& t) { return t.index == tab.index + 1 && t.title == tab.title; }))
        return atPlace;
    if (tab.url && !tab.url->isEmpty()) {
        if (const auto byURL = unique([&](const auto& t) { return t.url == *tab.url; }))
            return byURL;
    }
    return unique([&](const auto& t) { return t.title == tab.title; });
}

} // namespace quaymark

namespace quaymark {

namespace scriptable_chromium_verification_detail {

// The rest of the verification script after the declarations and before the deadline.
const char* const verificationBody = R"(const text = value => value == null ? "" : String(value);
const matchesIdentity = tab => {
  const title = text(tab.title());
  const url = text(tab.url());
  if (expectedURL !== "") return url === expectedURL && (expectedTitle === "" || title === expectedTitle);
  return expectedTitle !== "" && title === expectedTitle;
};
const currentLocation = () => {
  const stableMatches = [];
  const identityMatches = [];
  for (const window of browser.windows()) {
    const windowID = String(window.id());
    const tabs = window.tabs();
    for (let index = 0; index < tabs.length; index++) {
      const location = {windowID: windowID, index: index + 1, matches: matchesIdentity(tabs[index])};
      if (String(tabs[index].id()) === stableTabID) stableMatches.push(location);
      if (location.matches) identityMatches.push(location);
    }
  }
  if (stableMatches.length === 1) return stableMatches[0];
  if (stableMatches.length === 0 && identityMatches.length === 1) return identityMatches[0];
  return null;
};
)";

const char* const verificationTail = R"(
let verified = false;
while (!verified && Date.now() < deadline) {
  if (!browser.running()) break;
  const location = currentLocation();
  verified = location !== null && location.matches && location.windowID === destinationWindowID
    && location.index === expectedIndex;
  if (!verified && Date.now() < deadline) delay(0.05);
}
verified ? "1" : "0";)";

// A value as the verification compares it: carriage returns and line feeds read as spaces.
QString flattened(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString literal(const QString& value)
{
    return ScriptLiteral::javaScript(flattened(value));
}

} // namespace scriptable_chromium_verification_detail

QString ScriptableChromiumTabIdentityService::verificationScript(const QString& bundleIdentifier,
                                                                 const MoveExpectation& expectation, Duration deadline)
{
    using namespace scriptable_chromium_verification_detail;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count();
    QString script;
    script += QStringLiteral("const browser = Application(") + literal(bundleIdentifier) + QStringLiteral(");\n");
    script += QStringLiteral("const stableTabID = ") + literal(expectation.stableTabID) + QStringLiteral(";\n");
    script += QStringLiteral("const destinationWindowID = ") + literal(expectation.destinationWindowID) + QStringLiteral(";\n");
    script += QStringLiteral("const expectedIndex = ") + QString::number(expectation.expectedIndex) + QStringLiteral(";\n");
    script += QStringLiteral("const expectedTitle = ") + literal(expectation.expectedTitle) + QStringLiteral(";\n");
    script += QStringLiteral("const expectedURL = ") + literal(expectation.expectedURL) + QStringLiteral(";\n");
    script += QString::fromUtf8(verificationBody);
    script += QStringLiteral("const deadline = Date.now() + ") + QString::number(milliseconds) + QLatin1Char(';');
    script += QString::fromUtf8(verificationTail);
    return script;
}

std::optional<ScriptRequest> ScriptableChromiumTabIdentityService::verificationRequest(const QString& bundleIdentifier,
                                                                                      const MoveExpectation& expectation,
                                                                                      Duration deadline) const
{
    using namespace scriptable_chromium_verification_detail;
    if (!ScriptLiteral::isValidBundleIdentifier(bundleIdentifier) || expectation.expectedIndex < 1)
        return std::nullopt;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count();
    QVariantMap parameters{{QStringLiteral("stableTabID"), flattened(expectation.stableTabID)},
                           {QStringLiteral("destinationWindowID"), flattened(expectation.destinationWindowID)},
                           {QStringLiteral("expectedIndex"), expectation.expectedIndex},
                           {QStringLiteral("expectedTitle"), flattened(expectation.expectedTitle)},
                           {QStringLiteral("expectedURL"), flattened(expectation.expectedURL)},
                           {QStringLiteral("deadlineMilliseconds"), qint64(milliseconds)}};
    // The script waits up to its deadline; the run may take that long and a little more.
    return ScriptRequest{bundleIdentifier, ScriptLanguage::JavaScript,
                         verificationScript(bundleIdentifier, expectation, deadline),
                         platform::ScriptOperation::chromiumVerifyTabLocation, std::move(parameters),
                         deadline + seconds(2)};
}

bool ScriptableChromiumTabIdentityService::verifyMove(const QString& bundleIdentifier, const MoveExpectation& expectation,
                                                      Duration deadline) const
{
    auto request = verificationRequest(bundleIdentifier, expectation, deadline);
    if (!request)
        return false;
    const auto output = runJavaScript(std::move(*request));
    return output && output->trimmed() == QLatin1String("1");
}

std::optional<QList<ScriptableChromiumWindowIdentity>>
ScriptableChromiumTabIdentityService::snapshot(const QString& bundleIdentifier) const
{
    auto request = windowListingRequest(bundleIdentifier);
    if (!request)
        return std::nullopt;
    const auto output = runJavaScript(std::move(*request));
    if (!output)
        return std::nullopt;
    return decodeWindows(*output);
}

} // namespace quaymark
