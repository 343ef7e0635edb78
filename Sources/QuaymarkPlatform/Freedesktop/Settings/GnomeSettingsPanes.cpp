#include "Freedesktop/Settings/GnomeSettingsPanes.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QDir>
#include <QLocale>
#include <QMutexLocker>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

#include <array>

namespace quaymark::platform {

namespace {

struct PanelRow {
    const char* settingsID;
    std::array<const char*, 3> panels; // in order of preference; null ends the list
};

// The one table from a tile's settings id to GNOME Settings' pages. Ids without a page (iCloud,
// Wallet, the privacy lists GNOME does not keep, ...) are not listed: they are unsupported.
constexpr PanelRow kPanelRows[] = {
    {"com.apple.wifi-settings-extension", {"wifi", "network"}},
    {"com.apple.BluetoothSettings", {"bluetooth"}},
    {"com.apple.Network-Settings.extension", {"network"}},
    {"com.apple.NetworkExtensionSettingsUI.NESettingsUIExtension", {"network"}},
    {"com.apple.Notifications-Settings.extension", {"notifications"}},
    {"com.apple.Sound-Settings.extension", {"sound"}},
    {"com.apple.Screen-Time-Settings.extension", {"wellbeing"}},
    {"com.apple.systempreferences.GeneralSettings", {"system", "info-overview"}},
    {"com.apple.SystemProfiler.AboutExtension", {"about", "info-overview", "system"}},
    {"com.apple.Localization-Settings.extension", {"region"}},
    {"com.apple.Date-Time-Settings.extension", {"datetime", "system"}},
    {"com.apple.Sharing-Settings.extension", {"sharing"}},
    {"com.apple.Appearance-Settings.extension", {"background", "ubuntu"}},
    {"com.apple.Accessibility-Settings.extension", {"universal-access", "accessibility"}},
    {"com.apple.Spotlight-Settings.extension", {"search"}},
    {"com.apple.settings.PrivacySecurity.extension", {"privacy", "security"}},
    {"com.apple.Desktop-Settings.extension", {"multitasking", "ubuntu"}},
    {"com.apple.Wallpaper-Settings.extension", {"background"}},
    {"com.apple.Displays-Settings.extension", {"display"}},
    {"com.apple.Battery-Settings.extension", {"power"}},
    {"com.apple.Users-Groups-Settings.extension", {"users", "user-accounts", "system"}},
    {"com.apple.Internet-Accounts-Settings.extension", {"online-accounts"}},
    {"com.apple.Keyboard-Settings.extension", {"keyboard"}},
    {"com.apple.preference.mouse", {"mouse"}},
    {"com.apple.Trackpad-Settings.extension", {"mouse"}},
    {"com.apple.Game-Controller-Settings.extension", {"wacom"}},
    {"com.apple.preference.printfax", {"printers"}},
};

QStringList rowPanels(const PanelRow& row)
{
    QStringList panels;
    for (const char* panel : row.panels)
        if (panel)
            panels << QLatin1String(panel);
    return panels;
}

// The id before its anchor: "a?b" and "a:b" give "a".
QString baseID(const QString& settingsID)
{
    const qsizetype cut = settingsID.indexOf(QRegularExpression(QStringLiteral("[?:]")));
    return cut < 0 ? settingsID : settingsID.left(cut);
}

SerialQueue& queue()
{
    static SerialQueue shared(QStringLiteral("com.quaymark.settingsPanes"));
    return shared;
}

} // namespace

QStringList GnomeSettingsPanes::panelsFor(const QString& settingsID)
{
    const QString base = baseID(settingsID);
    for (const QString& candidate : {settingsID, base})
        for (const PanelRow& row : kPanelRows)
            if (candidate == QLatin1String(row.settingsID))
                return rowPanels(row);
    return {};
}

QStringList GnomeSettingsPanes::knownSettingsIDs()
{
    QStringList ids;
    for (const PanelRow& row : kPanelRows)
        ids << QLatin1String(row.settingsID);
    return ids;
}

QStringList GnomeSettingsPanes::dataFoldersFromEnvironment()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(u':', Qt::SkipEmptyParts);
    return folders;
}

GnomeSettingsPanes::Index GnomeSettingsPanes::readIndex(const QStringList& dataFolders)
{
    const X11DesktopEntryIndex entries =
        X11DesktopEntryIndex::fromFolders(dataFolders, x11_desktop_entries::localeCandidates(QLocale().name()));
    Index index;
    QString program;
    for (const X11DesktopEntry& entry : entries.entries()) {
        const std::optional<QStringList> command = x11_desktop_entries::expandExec(entry, {});
        if (!command || command->isEmpty())
            continue;
        if (entry.settingsPanel.isEmpty()) {
            // The settings program's own entry: its Exec alone opens the start page.
            if (entry.id == QLatin1String("org.gnome.Settings.desktop") ||
                entry.id == QLatin1String("gnome-control-center.desktop"))
                index.homeCommand = *command;
            continue;
        }
        if (index.panels.size() >= maximumPanels || index.panels.contains(entry.settingsPanel))
            continue;
        Panel panel{entry.settingsPanel, *command};
        // The page's name is the program's argument; an Exec that does not end with it gets it.
        if (panel.command.size() < 2 || panel.command.last() != panel.name)
            panel.command << panel.name;
        if (program.isEmpty())
            program = panel.command.first();
        index.panels.insert(panel.name, panel);
    }
    if (index.homeCommand.isEmpty() && !program.isEmpty())
        index.homeCommand = {program};
    return index;
}

GnomeSettingsPanes::GnomeSettingsPanes(QStringList dataFolders) : m_dataFolders(std::move(dataFolders))
{
    std::weak_ptr<Shared> weak = m_shared;
    queue().async([weak, folders = m_dataFolders] {
        Index index = readIndex(folders);
        if (const std::shared_ptr<Shared> shared = weak.lock()) {
            QMutexLocker locker(&shared->mutex);
            if (!shared->index)
                shared->index = std::move(index);
        }
    });
}

GnomeSettingsPanes::GnomeSettingsPanes(Index index)
{
    m_shared->index = std::move(index);
}

bool GnomeSettingsPanes::isLoaded() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->index.has_value();
}

GnomeSettingsPanes::Index GnomeSettingsPanes::index() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->index.value_or(Index{});
}

std::optional<QStringList> GnomeSettingsPanes::commandIn(const Index& index, const QString& settingsID)
{
    for (const QString& name : panelsFor(settingsID)) {
        const auto found = index.panels.constFind(name);
        if (found != index.panels.constEnd())
            return found->command;
    }
    return std::nullopt;
}

std::optional<QStringList> GnomeSettingsPanes::commandFor(const QString& settingsID) const
{
    QMutexLocker locker(&m_shared->mutex);
    if (!m_shared->index)
        return std::nullopt;
    return commandIn(*m_shared->index, settingsID);
}

bool GnomeSettingsPanes::supports(const QString& settingsID) const
{
    return commandFor(settingsID).has_value();
}

bool GnomeSettingsPanes::hasLegacyPane(const QString&) const
{
    return false; // GNOME Settings has no separately installed older pages
}

QCoro::Task<std::optional<QString>> GnomeSettingsPanes::start(std::shared_ptr<Shared> shared, QStringList dataFolders,
                                                               std::optional<QString> settingsID)
{
    // The index is read (when the first read has not finished) and the program started off the
    // caller's thread.
    auto job = [shared, dataFolders, settingsID]() -> std::optional<QString> {
        Index index;
        bool loaded = false;
        {
            QMutexLocker locker(&shared->mutex);
            loaded = shared->index.has_value();
            if (loaded)
                index = *shared->index;
        }
        if (!loaded && !dataFolders.isEmpty()) {
            index = readIndex(dataFolders);
            QMutexLocker locker(&shared->mutex);
            if (!shared->index)
                shared->index = index;
        }
        QStringList command;
        if (settingsID) {
            const std::optional<QStringList> found = commandIn(index, *settingsID);
            if (!found)
                return QStringLiteral("No settings page for %1 is installed.").arg(*settingsID);
            command = *found;
        } else {
            command = index.homeCommand;
            if (command.isEmpty() && !ProcessRunner::resolveProgram(defaultProgram).isEmpty())
                command = {defaultProgram};
            if (command.isEmpty())
                return QStringLiteral("No settings program is installed.");
        }
        ProcessRequest request;
        request.program = command.first();
        request.arguments = command.mid(1);
        const auto started = ProcessRunner::startDetached(request);
        if (!started)
            return started.error().message.isEmpty() ? QStringLiteral("The settings program did not start.")
                                                     : started.error().message;
        return std::nullopt;
    };
    co_return co_await queue().submit(std::move(job));
}

QCoro::Task<std::optional<QString>> GnomeSettingsPanes::open(const QString& settingsID)
{
    return start(m_shared, m_dataFolders, settingsID);
}

QCoro::Task<std::optional<QString>> GnomeSettingsPanes::openHome()
{
    return start(m_shared, m_dataFolders, std::nullopt);
}

} // namespace quaymark::platform
