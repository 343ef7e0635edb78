#include "Models/Browsers/Chromium/ChromeTabResults.hpp"

#include "Hashing/HashBuilder.hpp"

#include <QStringList>

namespace quaymark {

std::optional<ChromeTabInsertionResult> ChromeTabInsertionResult::parse(const QString& answer)
{
    const QStringList parts = answer.trimmed().split(u'|');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    bool ok = false;
    const int index = parts[2].toInt(&ok);
    if (!ok)
        return std::nullopt;
    return ChromeTabInsertionResult{parts[0], parts[1], index};
}

size_t qHash(const ChromeTabOperationResult& result, size_t seed)
{
    return HashBuilder(seed).add(result.chromeWindowID).add(result.activeTabIndex).addRange(result.tabs).value();
}

size_t qHash(const ChromeTabCloseResult& result, size_t seed)
{
    return HashBuilder(seed).add(result.didRun).add(result.windowSnapshot).value();
}

size_t qHash(const ChromeTabInsertionResult& result, size_t seed)
{
    return HashBuilder(seed).add(result.chromeWindowID).add(result.chromeTabID).add(result.index).value();
}

} // namespace quaymark
