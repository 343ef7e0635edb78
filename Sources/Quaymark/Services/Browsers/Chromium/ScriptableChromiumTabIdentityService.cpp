#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/ScriptLiteral.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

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

// The script's opening lines: the browser, the wanted id, and "0" until the action is seen done.
QString chromiumTabScriptHead(const QString& bundleIdentifier, const QString& stableTabID)
{
    return QStringLiteral("const browser = Application(%1);\nconst stableTabID = %2;\nlet result = \"0\";\n")
        .arg(ScriptLiteral::javaScriptLine(bundleIdentifier), ScriptLiteral::javaScriptLine(stableTabID));
}

// Closes the one tab with the id, then looks for it for up to 450 ms: "1" once it is gone.
const char* const chromiumCloseBody = R"(if (browser.running()) {
  const listed = () => {
    const found = [];
    for (const window of browser.windows()) {
      for (const tab of window.tabs()) {
        if (String(tab.id()) === stableTabID) found.push(tab);
      }
    }
    return found;
  };
  const matches = listed();
  if (matches.length === 1) {
    matches[0].close();
    const deadline = Date.now() + 450;
    let remaining = listed().length;
    while (remaining > 0 && Date.now() < deadline) {
      delay(0.03);
      remaining = listed().length;
    }
    result = remaining === 0 ? "1" : "0";
  }
}
result;)";

// Opens the one tab's address in a new last tab of its window: "1" once a new tab id shows up
// within 450 ms.
const char* const chromiumDuplicateBody = R"(// Duplicating through the tab's accessibility menu reports success falsely in Edge; the
// browser's scripting interface can duplicate a tab by its stable id instead.
if (browser.running()) {
  const pairs = [];
  for (const window of browser.windows()) {
    for (const tab of window.tabs()) {
      if (String(tab.id()) === stableTabID) pairs.push({window: window, tab: tab});
    }
  }
  if (pairs.length === 1) {
    const sourceWindow = pairs[0].window;
    const address = pairs[0].tab.url() || "";
    const tabIDs = () => sourceWindow.tabs.id().map(id => String(id));
    const before = new Set(tabIDs());
    sourceWindow.tabs.push(browser.Tab({url: address}));
    const deadline = Date.now() + 450;
    let appeared = tabIDs().some(id => !before.has(id));
    while (!appeared && Date.now() < deadline) {
      delay(0.03);
      appeared = tabIDs().some(id => !before.has(id));
    }
    result = appeared ? "1" : "0";
  }
}
result;)";

constexpr double sameFrameTolerance = 4;

bool sameFrame(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) <= sameFrameTolerance && std::abs(a.y() - b.y()) <= sameFrameTolerance
        && std::abs(a.width() - b.width()) <= sameFrameTolerance && std::abs(a.height() - b.height()) <= sameFrameTolerance;
}

} // namespace

namespace chromium_identity_detail {

// A required member of the snapshot of the given type; false when it is missing or of another.
bool text(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool number(const QJsonObject& object, const char* key, double& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool integer(const QJsonObject& object, const char* key, int& out)
{
    double value = 0;
    if (!number(object, key, value) || value != std::trunc(value) || std::abs(value) > 1e9)
        return false;
    out = int(value);
    return true;
}

} // namespace chromium_identity_detail

ScriptableChromiumTabIdentityService::ScriptableChromiumTabIdentityService(std::shared_ptr<platform::ScriptRunner> runner,
                                                                           Duration scriptTimeout)
    : m_runner(std::move(runner)), m_timeout(scriptTimeout)
{
}

QString ScriptableChromiumTabIdentityService::windowListingScript(const QString& bundleIdentifier)
{
    return QStringLiteral("const browser = Application(") + ScriptLiteral::javaScriptLine(bundleIdentifier)
        + QString::fromUtf8(windowListingBody);
}

QString ScriptableChromiumTabIdentityService::closeScript(const QString& bundleIdentifier, const QString& stableTabID)
{
    return chromiumTabScriptHead(bundleIdentifier, stableTabID) + QString::fromUtf8(chromiumCloseBody);
}

QString ScriptableChromiumTabIdentityService::duplicateScript(const QString& bundleIdentifier, const QString& stableTabID)
{
    return chromiumTabScriptHead(bundleIdentifier, stableTabID) + QString::fromUtf8(chromiumDuplicateBody);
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
                         platform::ScriptOperation::chromiumCloseTab,
                         {{QStringLiteral("tabID"), ScriptLiteral::lineBreaksAsSpaces(stableTabID)}}, m_timeout};
}

std::optional<ScriptRequest> ScriptableChromiumTabIdentityService::duplicateRequest(const QString& bundleIdentifier,
                                                                                   const QString& stableTabID) const
{
    if (!ScriptLiteral::isValidBundleIdentifier(bundleIdentifier) || stableTabID.isEmpty())
        return std::nullopt;
    return ScriptRequest{bundleIdentifier, ScriptLanguage::JavaScript, duplicateScript(bundleIdentifier, stableTabID),
                         platform::ScriptOperation::chromiumDuplicateTab,
                         {{QStringLiteral("tabID"), ScriptLiteral::lineBreaksAsSpaces(stableTabID)}}, m_timeout};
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
    using namespace chromium_identity_detail;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ScriptableChromiumWindowIdentity> windows;
    for (const QJsonValue& windowValue : document.array()) {
        if (!windowValue.isObject())
            return std::nullopt;
        const QJsonObject object = windowValue.toObject();
        const QJsonValue bounds = object.value(QStringLiteral("bounds"));
        const QJsonValue tabs = object.value(QStringLiteral("tabs"));
        ScriptableChromiumWindowIdentity window;
        if (!text(object, "windowID", window.windowID) || !integer(object, "index", window.index)
            || !integer(object, "activeTabIndex", window.activeTabIndex) || !text(object, "mode", window.mode)
            || !bounds.isObject() || !tabs.isArray())
            return std::nullopt;
        const QJsonObject frame = bounds.toObject();
        double x = 0, y = 0, width = 0, height = 0;
        if (!number(frame, "x", x) || !number(frame, "y", y) || !number(frame, "width", width)
            || !number(frame, "height", height))
            return std::nullopt;
        window.bounds = QRectF(x, y, width, height);
        for (const QJsonValue& tabValue : tabs.toArray()) {
            if (!tabValue.isObject())
                return std::nullopt;
            const QJsonObject record = tabValue.toObject();
            ScriptableChromiumTabIdentity tab;
            if (!text(record, "tabID", tab.tabID) || !integer(record, "index", tab.index) || !text(record, "title", tab.title)
                || !text(record, "url", tab.url))
                return std::nullopt;
            window.tabs.append(std::move(tab));
        }
        windows.append(std::move(window));
    }
    return windows;
}

bool ScriptableChromiumTabIdentityService::matches(const ScriptableChromiumTabIdentity& scripted, const GenericTabInfo& tab)
{
    const QString scriptedTitle = GenericTabDisplayTitle::cleaned(scripted.title);
    const QString tabTitle = GenericTabDisplayTitle::cleaned(tab.title);
    if (!tab.url || tab.url->isEmpty())
        return scriptedTitle == tabTitle;
    const QUrl address(*tab.url, QUrl::StrictMode);
    const QString scheme = address.isValid() ? address.scheme().toLower() : QString();
    if (scheme == QLatin1String("chrome-error") || scheme == QLatin1String("edge-error")) {
        // An error page's accessible title is the page's own followed by the error.
        return scriptedTitle == tabTitle
            || (!scriptedTitle.isEmpty() && tabTitle.startsWith(scriptedTitle + QStringLiteral(" - ")));
    }
    if (scripted.url == *tab.url)
        return true;
    const auto withoutFragment = [](const QString& text) -> std::optional<QString> {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url.adjusted(QUrl::RemoveFragment).toString();
    };
    // The same page at another anchor is the same tab when the titles agree.
    if (withoutFragment(scripted.url) == withoutFragment(*tab.url))
        return scriptedTitle == tabTitle;
    return false;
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
    // The tab at the same place of a candidate window first, then any tab of them: one only.
    QStringList atPlace;
    for (const auto* window : std::as_const(candidates)) {
        if (tab.index >= 0 && tab.index < window->tabs.size() && matches(window->tabs.at(tab.index), tab))
            atPlace.append(window->tabs.at(tab.index).tabID);
    }
    if (atPlace.size() == 1)
        return atPlace.front();
    QStringList anywhere;
    for (const auto* window : std::as_const(candidates)) {
        for (const auto& scripted : window->tabs) {
            if (matches(scripted, tab))
                anywhere.append(scripted.tabID);
        }
    }
    if (anywhere.size() == 1)
        return anywhere.front();
    return std::nullopt;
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
