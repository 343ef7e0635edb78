#include "Models/Browsers/DesktopEntryBrowsers.hpp"

#include <QFileInfo>
#include <QHash>

namespace quaymark::DesktopEntryBrowsers {

namespace {

QString folded(QString text)
{
    text = text.trimmed().toLower();
    if (text.endsWith(QLatin1String(".desktop")))
        text.chop(8);
    return text;
}

// The program an Exec line runs: its first word past "env NAME=value ...", without its folder.
QString execProgram(const QString& exec)
{
    const QStringList words = exec.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype at = 0;
    if (at < words.size() && QFileInfo(words[at]).fileName() == QLatin1String("env")) {
        ++at;
        while (at < words.size() && (words[at].contains(QLatin1Char('=')) || words[at].startsWith(QLatin1Char('-'))))
            ++at;
    }
    if (at >= words.size())
        return {};
    QString program = words[at];
    if (program.size() >= 2 && (program.front() == QLatin1Char('"') || program.front() == QLatin1Char('\''))
        && program.back() == program.front())
        program = program.mid(1, program.size() - 2);
    return QFileInfo(program).fileName();
}

struct Index {
    QHash<QString, int> byEntryId;
    QHash<QString, int> byWMClass;
    QHash<QString, int> byExec;
};

const Index& index()
{
    static const Index built = [] {
        Index result;
        const auto& table = rows();
        for (int i = 0; i < int(table.size()); ++i) {
            for (const QString& id : table[size_t(i)].entryIds)
                result.byEntryId.insert(folded(id), i);
            for (const QString& wmClass : table[size_t(i)].startupWMClasses)
                result.byWMClass.insert(folded(wmClass), i);
            for (const QString& exec : table[size_t(i)].execNames)
                result.byExec.insert(folded(exec), i);
        }
        return result;
    }();
    return built;
}

std::optional<DesktopEntryBrowser> at(const QHash<QString, int>& table, const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    const auto it = table.constFind(key);
    if (it == table.cend())
        return std::nullopt;
    return rows()[size_t(*it)];
}

} // namespace

const std::vector<DesktopEntryBrowser>& rows()
{
    using E = DesktopEntryBrowserEngine;
    // Flatpak ids the other platform's table already lists (com.google.Chrome, com.brave.Browser,
    // com.vivaldi.Vivaldi) are left to it.
    static const std::vector<DesktopEntryBrowser> table{
        {QStringLiteral("Firefox"), E::gecko, {QStringLiteral("firefox"), QStringLiteral("firefox_firefox")},
         {QStringLiteral("firefox")}, {QStringLiteral("firefox")}},
        {QStringLiteral("Firefox ESR"), E::gecko, {QStringLiteral("firefox-esr")}, {QStringLiteral("firefox-esr")},
         {QStringLiteral("firefox-esr")}},
        {QStringLiteral("LibreWolf"), E::gecko, {QStringLiteral("librewolf"), QStringLiteral("io.gitlab.librewolf-community")},
         {QStringLiteral("librewolf")}, {QStringLiteral("librewolf")}},
        {QStringLiteral("Floorp"), E::gecko, {QStringLiteral("floorp"), QStringLiteral("one.ablaze.floorp")},
         {QStringLiteral("floorp")}, {QStringLiteral("floorp")}},
        {QStringLiteral("Waterfox"), E::gecko, {QStringLiteral("waterfox"), QStringLiteral("net.waterfox.waterfox")},
         {QStringLiteral("waterfox")}, {QStringLiteral("waterfox")}},
        {QStringLiteral("Chromium"), E::chromium,
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium"),
          QStringLiteral("chromium_chromium")},
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}},
        {QStringLiteral("Google Chrome"), E::chromium,
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-beta"), QStringLiteral("google-chrome-unstable")},
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-beta"), QStringLiteral("google-chrome-unstable")},
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome-beta"),
          QStringLiteral("google-chrome-unstable")}},
        {QStringLiteral("Brave"), E::chromium, {QStringLiteral("brave-browser"), QStringLiteral("brave-browser-beta")},
         {QStringLiteral("brave-browser"), QStringLiteral("brave-browser-beta")},
         {QStringLiteral("brave-browser"), QStringLiteral("brave-browser-stable"), QStringLiteral("brave")}},
        {QStringLiteral("Vivaldi"), E::chromium, {QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi")},
         {QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi")}, {QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi")}},
        {QStringLiteral("Microsoft Edge"), E::chromium,
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-beta"), QStringLiteral("microsoft-edge-dev"),
          QStringLiteral("com.microsoft.Edge")},
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-beta"), QStringLiteral("microsoft-edge-dev")},
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable"), QStringLiteral("microsoft-edge-beta"),
          QStringLiteral("microsoft-edge-dev")}},
        {QStringLiteral("Opera"), E::chromium, {QStringLiteral("opera"), QStringLiteral("com.opera.Opera")},
         {QStringLiteral("opera")}, {QStringLiteral("opera")}},
    };
    return table;
}

std::optional<DesktopEntryBrowser> match(const DesktopEntryIdentity& identity)
{
    const Index& table = index();
    if (auto found = at(table.byEntryId, folded(identity.entryId)))
        return found;
    if (auto found = at(table.byWMClass, folded(identity.startupWMClass)))
        return found;
    return at(table.byExec, folded(execProgram(identity.exec)));
}

std::optional<DesktopEntryBrowser> matchIdentifier(const QString& identifier)
{
    return match({identifier, identifier, identifier});
}

KnownBrowserCapability capability(const QString& identifier, const DesktopEntryBrowser& browser)
{
    KnownBrowserCapability row;
    row.bundleIdentifier = identifier;
    row.programKind = BrowserProgramKind::otherBrowser;
    row.recentActivityFamily = browser.engine == DesktopEntryBrowserEngine::gecko ? BrowserRecentActivityFamily::firefox
                                                                                  : BrowserRecentActivityFamily::chromium;
    return row;
}

} // namespace quaymark::DesktopEntryBrowsers
