#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Models/StandardizedPath.hpp"

#include <QCollator>
#include <QCoreApplication>

#include <algorithm>

namespace quaymark::AutoQuitSelfProtection {

const Identity& own()
{
    static const Identity identity = [] {
        Identity made;
        made.bundleIdentifier = QStringLiteral("com.quaymark.Quaymark");
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty())
            made.bundleURL = QUrl::fromLocalFile(standardizedPath(path));
        return made;
    }();
    return identity;
}

std::optional<QString> bundleIdentifier()
{
    return own().bundleIdentifier;
}

QUrl bundleURL()
{
    return own().bundleURL;
}

QString pathKey(const Identity& identity)
{
    return AutoQuitApplicationKey::pathKey(identity.bundleURL);
}

QString pathKey()
{
    return pathKey(own());
}

QString key(const Identity& identity)
{
    if (identity.bundleIdentifier && !identity.bundleIdentifier->isEmpty())
        return AutoQuitApplicationKey::bundleKey(*identity.bundleIdentifier);
    return pathKey(identity);
}

QString key()
{
    return key(own());
}

bool matches(const Identity& identity, const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    if (identity.bundleIdentifier && !identity.bundleIdentifier->isEmpty() && bundleIdentifier
        && *bundleIdentifier == *identity.bundleIdentifier)
        return true;
    return bundleURL && standardizedPath(*bundleURL) == standardizedPath(identity.bundleURL);
}

bool matches(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    return matches(own(), bundleIdentifier, bundleURL);
}

std::optional<AutoQuitApplicationRule> rule(const Identity& identity, AutoQuitChoice defaultChoice)
{
    if (defaultChoice == AutoQuitChoice::off)
        return std::nullopt;
    return AutoQuitApplicationRule{key(identity), QStringLiteral("Quaymark"), identity.bundleIdentifier,
                                   standardizedFileURL(identity.bundleURL), AutoQuitChoice::off};
}

std::optional<AutoQuitApplicationRule> rule(AutoQuitChoice defaultChoice)
{
    return rule(own(), defaultChoice);
}

QList<AutoQuitApplicationRule> applying(const Identity& identity, QList<AutoQuitApplicationRule> rules,
                                        AutoQuitChoice defaultChoice)
{
    const QString ownKey = key(identity);
    const QString ownPathKey = pathKey(identity);
    rules.removeIf([&](const AutoQuitApplicationRule& r) { return r.id == ownKey || r.id == ownPathKey; });
    if (auto ownRule = rule(identity, defaultChoice))
        rules.append(std::move(*ownRule));
    QCollator collator; // the user's locale, digits by value: the Finder's order
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rules.begin(), rules.end(), [&](const AutoQuitApplicationRule& a, const AutoQuitApplicationRule& b) {
        const qint64 sa = AutoQuitChoices::toRaw(a.choice);
        const qint64 sb = AutoQuitChoices::toRaw(b.choice);
        if (sa != sb)
            return sa < sb;
        return collator.compare(a.name, b.name) < 0;
    });
    return rules;
}

QList<AutoQuitApplicationRule> applying(QList<AutoQuitApplicationRule> rules, AutoQuitChoice defaultChoice)
{
    return applying(own(), std::move(rules), defaultChoice);
}

} // namespace quaymark::AutoQuitSelfProtection
