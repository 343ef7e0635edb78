#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

BrowserJavaScriptAccessStore& BrowserJavaScriptAccessStore::shared()
{
    static BrowserJavaScriptAccessStore store;
    return store;
}

void BrowserJavaScriptAccessStore::record(const QString& browserName, bool isDisabled)
{
    const auto identifier = bundleIdentifier(browserName);
    if (!identifier)
        return;
    const QString key = identifier->toLower();
    std::lock_guard guard(m_lock);
    if (isDisabled)
        m_disabledBundleIdentifiers.insert(key);
    else
        m_disabledBundleIdentifiers.remove(key);
}

bool BrowserJavaScriptAccessStore::isDisabled(const QString& bundleIdentifier) const
{
    const QString key = bundleIdentifier.toLower();
    std::lock_guard guard(m_lock);
    return m_disabledBundleIdentifiers.contains(key);
}

const QList<std::pair<QString, QString>>& BrowserJavaScriptAccessStore::automationTargets()
{
    static const QList<std::pair<QString, QString>> targets = [] {
        QList<std::pair<QString, QString>> pairs;
        for (const auto& target : TCCPermissionReader::automationTargets())
            pairs.append({target.name, target.bundleIdentifier});
        return pairs;
    }();
    return targets;
}

std::optional<QString> BrowserJavaScriptAccessStore::bundleIdentifier(const QString& browserName)
{
    if (browserName == QLatin1String("Google Chrome"))
        return QStringLiteral("com.google.Chrome");
    const QString name = browserName == QLatin1String("Google Chrome Canary") ? QStringLiteral("Chrome Canary") : browserName;
    for (const auto& [targetName, identifier] : automationTargets()) {
        if (targetName == name)
            return identifier;
    }
    return std::nullopt;
}

std::optional<QString> BrowserJavaScriptAccessStore::appName(const QString& bundleIdentifier)
{
    const QString wanted = bundleIdentifier.toLower();
    for (const auto& [name, identifier] : automationTargets()) {
        if (identifier.toLower() == wanted)
            return name;
    }
    return std::nullopt;
}

QString BrowserJavaScriptAccessStore::probeScript(const QString& appName)
{
    const QStringList lines{
        QStringLiteral("const app = Application(%1);").arg(ScriptLiteral::javaScript(appName)),
        QStringLiteral("let result = \"1\";"),
        QStringLiteral("try {"),
        QStringLiteral("  if (app.running() && app.windows.length > 0 && app.windows[0].tabs.length > 0) {"),
        QStringLiteral("    app.windows[0].tabs[0].execute({ javascript: \"1\" });"),
        QStringLiteral("  }"),
        QStringLiteral("} catch (error) {"),
        QStringLiteral("  const text = String(error);"),
        QStringLiteral("  if (text.includes(\"JavaScript\") && (text.includes(\"AppleScript\") || text.includes(\"Apple\"))) {"),
        QStringLiteral("    result = \"0\";"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
        QStringLiteral("result;"),
    };
    return lines.join(QLatin1Char('\n'));
}

std::optional<bool> BrowserJavaScriptAccessStore::probeVerdict(platform::ScriptRunner& runner, const QString& appName)
{
    platform::ScriptRequest request;
    request.targetBundleIdentifier = bundleIdentifier(appName).value_or(QString());
    request.language = platform::ScriptLanguage::JavaScript;
    request.source = probeScript(appName);
    request.operation = platform::ScriptOperation::browserJavaScriptProbe;
    request.parameters.insert(QStringLiteral("appName"), appName);
    request.timeout = probeTimeout;
    const platform::ScriptResult result = QCoro::waitFor(runner.run(std::move(request)));
    if (!result)
        return std::nullopt;
    return result->trimmed() != QLatin1String("0");
}

std::optional<QStringList> BrowserJavaScriptAccessStore::menuPath(platform::Accessibility& accessibility,
                                                                   const platform::Workspace& workspace,
                                                                   const QString& bundleIdentifier)
{
    if (!accessibility.isProcessTrusted())
        return std::nullopt;
    for (const auto& app : workspace.runningApplications()) {
        if (app.bundleIdentifier != bundleIdentifier)
            continue;
        const auto menuBar = accessibility.copyAttribute(accessibility.applicationElement(app.pid),
                                                         QStringLiteral("AXMenuBar"));
        if (!menuBar)
            return std::nullopt;
        const auto element = menuBar->toElement();
        if (!element)
            return std::nullopt;
        return findJavaScriptMenuItem(accessibility, *element, {}, 0);
    }
    return std::nullopt;
}

std::optional<QStringList> BrowserJavaScriptAccessStore::findJavaScriptMenuItem(
    platform::Accessibility& accessibility, const platform::AccessibilityElement& element, const QStringList& path,
    int depth)
{
    const auto value = accessibility.copyAttribute(element, platform::ax::kChildren);
    const QList<platform::AccessibilityElement> children =
        value ? value->toElements().value_or(QList<platform::AccessibilityElement>()) : QList<platform::AccessibilityElement>();
    for (const auto& child : children) {
        const auto titleValue = accessibility.copyAttribute(child, platform::ax::kTitle);
        const QString title = titleValue ? titleValue->toString().value_or(QString()) : QString();
        const QStringList childPath = title.isEmpty() ? path : QStringList(path) << title;
        if (title.contains(QLatin1String("JavaScript")) && title.contains(QLatin1String("Apple")))
            return childPath;
        if (depth < maximumMenuDepth) {
            if (auto found = findJavaScriptMenuItem(accessibility, child, childPath, depth + 1))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace quaymark
