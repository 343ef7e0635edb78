#include "Services/Browsers/Dia/DiaTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Dia/DiaProcessExecutionRegistry.hpp"
#include "Services/Browsers/Generic/GenericBrowserWindowPrivacyPolicy.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>
#include <mutex>

namespace quaymark {

namespace {

// One window and its tabs as the listing script writes them. Dia counts tab positions from 1.
struct DiaTabRecord {
    QString id;
    QString title;
    QString url;
    int index = 0;
    bool selected = false;
    bool loading = false;
};

struct DiaWindowRecord {
    QString id;
    QString name;
    QList<DiaTabRecord> tabs;
};

std::optional<QString> diaRequiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<DiaTabRecord> diaDecodeTab(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = diaRequiredString(object, "id");
    const auto title = diaRequiredString(object, "title");
    const auto url = diaRequiredString(object, "url");
    const QJsonValue index = object.value(QLatin1String("index"));
    const QJsonValue selected = object.value(QLatin1String("selected"));
    const QJsonValue loading = object.value(QLatin1String("loading"));
    if (!id || !title || !url || !index.isDouble() || !selected.isBool())
        return std::nullopt;
    const double number = index.toDouble();
    if (std::floor(number) != number || std::abs(number) > 1e9)
        return std::nullopt;
    if (!loading.isUndefined() && !loading.isNull() && !loading.isBool())
        return std::nullopt;
    return DiaTabRecord{*id, *title, *url, int(number), selected.toBool(), loading.toBool(false)};
}

// The whole answer decodes, or none of it does.
std::optional<QList<DiaWindowRecord>> diaDecodeListing(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<DiaWindowRecord> windows;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const auto id = diaRequiredString(object, "id");
        const auto name = diaRequiredString(object, "name");
        const QJsonValue tabs = object.value(QLatin1String("tabs"));
        if (!id || !name || !tabs.isArray())
            return std::nullopt;
        DiaWindowRecord window{*id, *name, {}};
        for (const QJsonValue& tabValue : tabs.toArray()) {
            auto tab = diaDecodeTab(tabValue);
            if (!tab)
                return std::nullopt;
            window.tabs.append(std::move(*tab));
        }
        windows.append(std::move(window));
    }
    return windows;
}

// Titles compare trimmed, without case, diacritics or width differences.
QString diaNormalisedTitle(const QString& title)
{
    const QString decomposed = title.trimmed().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    }
    return folded.toCaseFolded();
}

// A tab's address: trimmed, without control characters, with a scheme.
std::optional<QString> diaTabAddress(const QString& raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

DiaTabsService::DiaTabsService(Dependencies dependencies)
    : m_javaScriptRunner(std::move(dependencies.javaScriptRunner))
    , m_appleScriptRunner(std::move(dependencies.appleScriptRunner))
    , m_processActivator(std::move(dependencies.processActivator))
    , m_windowIDProvider(std::move(dependencies.accessibilityWindowIDProvider))
    , m_mappingCache(std::move(dependencies.mappingCache))
    , m_iconService(std::move(dependencies.iconService))
{
    const bool defaultListing = !m_javaScriptRunner && !m_windowIDProvider;
    if (defaultListing) {
        m_listingRunner = dependencies.scriptRunner;
        m_listingAccessibility = dependencies.accessibility;
    }
    if (!m_javaScriptRunner)
        m_javaScriptRunner = runnerOver(dependencies.scriptRunner, platform::ScriptLanguage::JavaScript);
    if (!m_appleScriptRunner)
        m_appleScriptRunner = runnerOver(dependencies.scriptRunner, platform::ScriptLanguage::AppleScript);
    if (!m_processActivator)
        m_processActivator = activatorOver(dependencies.workspace);
    if (!m_windowIDProvider) {
        m_windowIDProvider = [accessibility = dependencies.accessibility](qint32 ownerPID) {
            return accessibility ? accessibilitySystemWindowIDs(*accessibility, ownerPID) : QHash<QString, quint32>();
        };
    }
    if (!m_mappingCache)
        m_mappingCache = std::make_shared<DiaWindowMappingCache>();
}

std::optional<quint64> DiaTabsService::listingGeneration() const
{
    if (!m_listingRunner || !m_listingAccessibility)
        return std::nullopt;
    const std::optional<quint64> script = m_listingRunner->answerGeneration(listingScript().operation);
    const std::optional<quint64> windows = m_listingAccessibility->answerGeneration();
    if (!script || !windows)
        return std::nullopt;
    // Both only grow: their sum moves whenever either does.
    return *script + *windows;
}

// --- Static helpers ------------------------------------------------------------------------------

std::optional<DiaTabsService::TabLocator> DiaTabsService::tabLocator(const QString& tabID)
{
    const QStringList pieces = tabID.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() != 3 || pieces[0] != QLatin1String("dia") || pieces[1].isEmpty() || pieces[2].isEmpty())
        return std::nullopt;
    return TabLocator{pieces[1], pieces[2]};
}

QString DiaTabsService::tabID(const QString& diaWindowID, const QString& diaTabID)
{
    return QStringLiteral("dia:") + diaWindowID + QLatin1Char(':') + diaTabID;
}

std::optional<QString> DiaTabsService::trimmedOutput(const DiaProcessResult& result)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(result.data);
    if (decoder.hasError())
        return std::nullopt;
    return text.trimmed();
}

bool DiaTabsService::isOK(const std::optional<DiaProcessResult>& result)
{
    if (!result)
        return false;
    const auto text = trimmedOutput(*result);
    return text && *text == QLatin1String("ok");
}

namespace {
bool diaIsDiaTab(const GenericTabInfo& tab)
{
    return tab.bundleIdentifier
        && tab.bundleIdentifier->compare(DiaTabsService::bundleIdentifier, Qt::CaseInsensitive) == 0;
}
} // namespace

// --- Runs under the process lock -----------------------------------------------------------------

std::optional<DiaProcessResult> DiaTabsService::runLocked(const ScriptRunnerFunction& runner, const DiaScript& script,
                                                          Duration timeout, qint32 ownerPID) const
{
    const std::lock_guard guard(DiaProcessExecutionRegistry::shared().lock(ownerPID));
    return runner(script, timeout);
}

std::optional<DiaProcessResult> DiaTabsService::runAppleScript(const DiaScript& script, Duration timeout,
                                                               qint32 ownerPID) const
{
    return runLocked(m_appleScriptRunner, script, timeout, ownerPID);
}

std::optional<QString> DiaTabsService::pairedDiaWindowID(qint32 ownerPID, quint32 systemWindowID) const
{
    return m_mappingCache->diaWindowID(ownerPID, systemWindowID, QSet<quint32>{systemWindowID});
}

// --- Inventory -----------------------------------------------------------------------------------

DiaTabsSnapshot DiaTabsService::snapshot(const QList<DiaTabScanTarget>& targets) const
{
    DiaTabsSnapshot snapshot;
    if (targets.isEmpty()) {
        snapshot.succeeded = true;
        return snapshot;
    }

    // The targets by process, in the order the processes first appear.
    QList<qint32> processes;
    QHash<qint32, QList<const DiaTabScanTarget*>> targetsByPID;
    for (const DiaTabScanTarget& target : targets) {
        if (!targetsByPID.contains(target.ownerPID))
            processes.append(target.ownerPID);
        targetsByPID[target.ownerPID].append(&target);
    }

    for (const qint32 ownerPID : std::as_const(processes)) {
        // A process busy with another script is skipped: a periodic read never waits for an action.
        std::optional<DiaProcessResult> result;
        {
            std::unique_lock guard(DiaProcessExecutionRegistry::shared().lock(ownerPID), std::try_to_lock);
            if (!guard.owns_lock())
                continue;
            result = m_javaScriptRunner(listingScript(), listingTimeout);
        }
        if (!result)
            continue;
        const auto records = diaDecodeListing(result->data);
        if (!records)
            continue;
        snapshot.succeeded = true;

        const QList<const DiaTabScanTarget*>& processTargets = targetsByPID[ownerPID];
        QList<WindowInfo> candidates;
        for (const DiaTabScanTarget* target : processTargets)
            candidates += target->windows;
        QSet<quint32> validIDs;
        for (const WindowInfo& window : std::as_const(candidates))
            validIDs.insert(window.id);
        const auto candidateWithID = [&](quint32 id) -> const WindowInfo* {
            for (const WindowInfo& window : std::as_const(candidates))
                if (window.id == id)
                    return &window;
            return nullptr;
        };

        const QHash<QString, quint32> accessibilityIDs = m_windowIDProvider(ownerPID);
        m_mappingCache->remove(ownerPID, validIDs);

        for (const DiaWindowRecord& record : *records) {
            // The window-server window this Dia window is.
            const WindowInfo* chosen = nullptr;
            if (const auto found = accessibilityIDs.constFind(record.id); found != accessibilityIDs.cend()) {
                if ((chosen = candidateWithID(*found)))
                    m_mappingCache->store(ownerPID, record.id, chosen->id);
            }
            if (!chosen) {
                if (const auto cached = m_mappingCache->value(ownerPID, record.id, validIDs))
                    chosen = candidateWithID(*cached);
            }
            if (!chosen) {
                const QString name = diaNormalisedTitle(record.name);
                QList<const WindowInfo*> matches;
                if (!name.isEmpty()) {
                    for (const WindowInfo& window : std::as_const(candidates))
                        if (diaNormalisedTitle(window.title) == name)
                            matches.append(&window);
                }
                if (matches.size() == 1)
                    chosen = matches.front();
                else if (candidates.size() == 1)
                    chosen = &candidates.front();
                if (chosen)
                    m_mappingCache->store(ownerPID, record.id, chosen->id);
            }
            if (!chosen)
                continue;

            const quint32 windowID = chosen->id;
            const DiaTabScanTarget* iconSource = nullptr;
            for (const DiaTabScanTarget* target : processTargets) {
                const bool lists = std::any_of(target->windows.cbegin(), target->windows.cend(),
                                               [&](const WindowInfo& window) { return window.id == windowID; });
                if (lists) {
                    iconSource = target;
                    break;
                }
            }
            const QString windowName = record.name.trimmed().isEmpty() ? chosen->title.trimmed() : record.name.trimmed();
            const bool isPrivate = GenericBrowserWindowPrivacyPolicy::isPrivate(
                bundleIdentifier, record.name.isEmpty() ? chosen->title : record.name, true);

            QList<std::optional<QString>> addresses;
            QStringList lookups;
            for (const DiaTabRecord& tab : record.tabs) {
                addresses.append(diaTabAddress(tab.url));
                if (!tab.id.isEmpty() && addresses.back() && !lookups.contains(*addresses.back()))
                    lookups.append(*addresses.back());
            }
            // A private window's addresses are never handed to the icon lookup, which may go to
            // the network: its tabs get the fallback icon.
            QHash<QString, QByteArray> favicons;
            if (m_iconService && iconSource && iconSource->iconContext && !isPrivate && !lookups.isEmpty())
                favicons = m_iconService->iconDataByURL(lookups, *iconSource->iconContext, false);

            QList<GenericTabInfo> tabs;
            for (qsizetype position = 0; position < record.tabs.size(); ++position) {
                const DiaTabRecord& record_tab = record.tabs[position];
                if (record_tab.id.isEmpty())
                    continue;
                GenericTabInfo tab;
                tab.id = tabID(record.id, record_tab.id);
                if (record_tab.loading)
                    snapshot.loadingTabIDs.insert(tab.id);
                tab.ownerPID = ownerPID;
                tab.windowID = windowID;
                tab.windowFrame = chosen->frame;
                // Dia counts from 1; GenericTabInfo counts from 0. A record without a usable index
                // takes its place in the listing.
                tab.index = record_tab.index >= 1 ? record_tab.index - 1 : int(position);
                tab.title = record_tab.selected && !windowName.isEmpty() ? windowName : record_tab.title;
                tab.url = addresses[position];
                tab.bundleIdentifier = bundleIdentifier;
                tab.isPrivate = isPrivate;
                const auto favicon = tab.url ? favicons.constFind(*tab.url) : favicons.cend();
                if (favicon != favicons.cend()) {
                    tab.iconData = *favicon;
                } else if (iconSource && iconSource->fallbackIconData) {
                    tab.iconData = iconSource->fallbackIconData;
                    tab.iconIsFallback = true;
                }
                tab.isSelected = record_tab.selected;
                tabs.append(std::move(tab));
            }

            GenericWindowTabsInfo window;
            window.id = windowID;
            window.ownerPID = ownerPID;
            window.isPrivate = isPrivate;
            if (tabs.size() == 1)
                window.singleTab = tabs.front();
            else if (tabs.size() > 1)
                window.tabs = std::move(tabs);
            snapshot.tabsByWindowID.insert(windowID, std::move(window));
            snapshot.scannedWindowIDs.insert(windowID);
        }
    }
    return snapshot;
}

// --- Actions -------------------------------------------------------------------------------------

bool DiaTabsService::focus(const GenericTabInfo& tab) const
{
    if (!diaIsDiaTab(tab))
        return false;
    const auto locator = tabLocator(tab.id);
    if (!locator)
        return false;
    m_processActivator(tab.ownerPID);
    return isOK(runLocked(m_javaScriptRunner, focusTabScript(locator->windowID, locator->tabID), readTimeout, tab.ownerPID));
}

bool DiaTabsService::isActive(const GenericTabInfo& tab) const
{
    if (!diaIsDiaTab(tab))
        return false;
    const auto locator = tabLocator(tab.id);
    if (!locator)
        return false;
    const auto result = runLocked(m_javaScriptRunner, activeTabScript(locator->windowID), readTimeout, tab.ownerPID);
    const auto active = result ? trimmedOutput(*result) : std::nullopt;
    return active && *active == locator->tabID;
}

bool DiaTabsService::close(const GenericTabInfo& tab) const
{
    if (!diaIsDiaTab(tab))
        return false;
    const auto locator = tabLocator(tab.id);
    if (!locator)
        return false;
    // One hold of the lock across the close and its check: no other script acts in between.
    const std::lock_guard guard(DiaProcessExecutionRegistry::shared().lock(tab.ownerPID));
    if (!isOK(m_javaScriptRunner(closeTabScript(locator->windowID, locator->tabID), actionTimeout)))
        return false;
    const auto check = m_javaScriptRunner(tabPresenceScript(locator->windowID, locator->tabID), readTimeout);
    const auto answer = check ? trimmedOutput(*check) : std::nullopt;
    return answer && *answer == QLatin1String("absent");
}

std::optional<QString> DiaTabsService::webURL(const GenericTabInfo& tab) const
{
    const auto locator = tabLocator(tab.id);
    if (!locator)
        return std::nullopt;
    const auto result = runLocked(m_javaScriptRunner, readURLScript(locator->windowID, locator->tabID), readTimeout, tab.ownerPID);
    const auto address = result ? trimmedOutput(*result) : std::nullopt;
    if (!address || address->isEmpty())
        return std::nullopt;
    return address;
}

bool DiaTabsService::newTab(const GenericTabInfo& after) const
{
    const auto locator = tabLocator(after.id);
    if (!locator)
        return false;
    return isOK(runAppleScript(newTabAfterScript(locator->windowID, locator->tabID), actionTimeout, after.ownerPID));
}

bool DiaTabsService::duplicate(const GenericTabInfo& tab) const
{
    const auto locator = tabLocator(tab.id);
    if (!locator)
        return false;
    return isOK(runAppleScript(duplicateScript(locator->windowID, locator->tabID), actionTimeout, tab.ownerPID));
}

bool DiaTabsService::focus(qint32 ownerPID, quint32 systemWindowID, const std::optional<QString>& title) const
{
    m_processActivator(ownerPID);
    if (const auto diaWindowID = pairedDiaWindowID(ownerPID, systemWindowID))
        return isOK(runLocked(m_javaScriptRunner, focusWindowScript(*diaWindowID), readTimeout, ownerPID));
    const QString name = scriptValue(title.value_or(QString()));
    if (name.isEmpty())
        return false;
    return isOK(runLocked(m_javaScriptRunner, focusWindowByTitleScript(name), readTimeout, ownerPID));
}

bool DiaTabsService::close(const WindowInfo& window) const
{
    if (const auto diaWindowID = pairedDiaWindowID(window.ownerPID, window.id))
        return isOK(runAppleScript(closeWindowScript(*diaWindowID), actionTimeout, window.ownerPID));
    if (scriptValue(window.title).isEmpty())
        return false;
    return isOK(runLocked(m_javaScriptRunner, closeWindowByTitleScript(window.title), actionTimeout, window.ownerPID));
}

bool DiaTabsService::newTab(const WindowInfo& in) const
{
    if (const auto diaWindowID = pairedDiaWindowID(in.ownerPID, in.id))
        return isOK(runAppleScript(newTabScript(*diaWindowID), actionTimeout, in.ownerPID));
    if (scriptValue(in.title).isEmpty())
        return false;
    return isOK(runAppleScript(newTabByTitleScript(in.title), actionTimeout, in.ownerPID));
}

} // namespace quaymark
