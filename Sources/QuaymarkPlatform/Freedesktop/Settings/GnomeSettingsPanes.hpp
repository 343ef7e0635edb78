#pragma once

#include "Platform/System/SettingsPanes.hpp"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark::platform {

// GNOME Settings' pages: the desktop entries that name a page with X-GNOME-Settings-Panel under
// the "applications" folders of the XDG data folders. A page opens by the entry's Exec with the
// page's name as its argument (no shell); the start page by the same program alone.
class GnomeSettingsPanes final : public SettingsPanes {
public:
    // One page of the settings program, as its desktop entry gives it.
    struct Panel {
        QString name;        // X-GNOME-Settings-Panel
        QStringList command; // Exec, field codes expanded, the page's name last
        bool operator==(const Panel&) const = default;
    };

    struct Index {
        QHash<QString, Panel> panels; // by page name; at most maximumPanels
        QStringList homeCommand;      // the program alone; empty: none found
        bool operator==(const Index&) const = default;
    };

    static constexpr int maximumPanels = 256;
    // The program most pages name, when no entry names it alone.
    static inline const QString defaultProgram = QStringLiteral("gnome-control-center");

    // The pages for a settings id, in order of preference ($base before "?" or ":" when the whole
    // id has no entry); empty: this desktop has no such page.
    static QStringList panelsFor(const QString& settingsID);
    // Every settings id the table knows.
    static QStringList knownSettingsIDs();

    // The index of these data folders (each with an "applications" folder below it), bounded as
    // the desktop-entry reader is. Reads files: worker threads only.
    static Index readIndex(const QStringList& dataFolders);
    // $XDG_DATA_HOME, then $XDG_DATA_DIRS, each with its default when unset.
    static QStringList dataFoldersFromEnvironment();

    // Reads the index on the shared pool at once; supports() answers false until it is read.
    explicit GnomeSettingsPanes(QStringList dataFolders);
    // Over an index already read (tests, benchmarks).
    explicit GnomeSettingsPanes(Index index);

    // True once the index was read.
    bool isLoaded() const override;
    bool hasHome() const override { return !index().homeCommand.isEmpty(); }
    // The index read so far (empty until loaded).
    Index index() const;

    bool supports(const QString& settingsID) const override;
    bool judgesAnchoredIDs() const override { return true; }
    bool hasLegacyPane(const QString& prefPaneName) const override;
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override;
    QCoro::Task<std::optional<QString>> openHome() override;

    // The command that opens the settings id's page; none when no page is installed.
    std::optional<QStringList> commandFor(const QString& settingsID) const;

private:
    struct Shared {
        mutable QMutex mutex;
        std::optional<Index> index;
    };
    static QCoro::Task<std::optional<QString>> start(std::shared_ptr<Shared> shared, QStringList dataFolders,
                                                     std::optional<QString> settingsID);
    static std::optional<QStringList> commandIn(const Index& index, const QString& settingsID);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QStringList m_dataFolders;
};

} // namespace quaymark::platform
