#pragma once

#include "Platform/System/SettingsPanes.hpp"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark::platform {

// The settings programs of a desktop other than GNOME: KDE's systemsettings modules, Xfce's,
// LXQt's and MATE's settings dialogs, Cinnamon's cinnamon-settings modules, and the desktop-neutral
// tools (network, Bluetooth, sound, printers, displays) where they are installed. A tile is
// supported when one of its programs is found on the search path; one without says which
// programs it looked for. Nothing is simulated.
class DesktopToolSettingsPanes final : public SettingsPanes {
public:
    struct Index {
        QString desktopName;                   // for the texts: "KDE Plasma", "Xfce", "this desktop"
        QHash<QString, QStringList> commands;  // settings id (base) -> program path and arguments
        QHash<QString, QStringList> missing;   // settings id (base) -> the programs looked for
        QStringList homeCommand;               // empty: no settings program
        QStringList homeLookedFor;
        bool operator==(const Index&) const = default;
    };

    // The desktops of $XDG_CURRENT_DESKTOP ("KDE", "XFCE", "LXQt", "MATE", "X-Cinnamon"; any
    // other, or none, has only the desktop-neutral tools and those of Xfce, LXQt and MATE, which
    // run on any X11 desktop) and the folders programs are looked for in ($PATH's).
    static Index readIndex(const QStringList& currentDesktops, const QStringList& searchPath);
    // Every settings id some desktop has a program for.
    static QStringList knownSettingsIDs();
    // True for a desktop name this class serves (GNOME has its own panes).
    static bool servesDesktop(const QStringList& currentDesktops);
    static QStringList searchPathFromEnvironment();

    // Reads the index off the caller's thread; supports() answers false until it is read.
    DesktopToolSettingsPanes(QStringList currentDesktops, QStringList searchPath);
    explicit DesktopToolSettingsPanes(Index index);

    bool isLoaded() const override;
    bool hasHome() const override { return !index().homeCommand.isEmpty(); }
    Index index() const;
    bool supports(const QString& settingsID) const override;
    bool judgesAnchoredIDs() const override { return true; }
    bool explainsFailures() const override { return true; }
    bool hasLegacyPane(const QString& prefPaneName) const override;
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override;
    QCoro::Task<std::optional<QString>> openHome() override;

    // The text saying why a settings id has no page here; empty when it has one.
    static QString unavailableReason(const Index& index, const QString& settingsID);

private:
    struct Shared {
        mutable QMutex mutex;
        std::optional<Index> index;
    };
    static QCoro::Task<std::optional<QString>> start(std::shared_ptr<Shared> shared, QStringList desktops, QStringList searchPath,
                                                     std::optional<QString> settingsID);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QStringList m_desktops;
    QStringList m_searchPath;
};

} // namespace quaymark::platform
