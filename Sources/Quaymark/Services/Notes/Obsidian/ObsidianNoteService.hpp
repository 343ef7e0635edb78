#pragma once

#include "Services/Notes/NotionSidebarReading.hpp"
#include "Services/Notes/Obsidian/ObsidianRecentNotes.hpp"

#include <QStringList>

namespace quaymark {

namespace platform {
class Workspace;
}

class SerialQueue;

// Obsidian's notes from its own files: the vault list, then in the chosen vault its bookmarks and
// folder tree (sidebar mode) or its newest notes (recents mode). Reads only; every file access
// runs on the service's serial queue, one operation at a time.
class ObsidianNoteService final : public NotionSidebarReading {
public:
    enum class Mode { Sidebar, Recents };

    struct Environment {
        // The vault lists where Obsidian keeps them; the first one present is read.
        QStringList configPaths;
        // Vaults in its "Documents", "Desktop", "Downloads" or "Library/Mobile Documents" need
        // Full Disk Access.
        QString home;
        // Main thread: the launch date of the Obsidian process with this id; none when no such
        // process runs.
        std::function<std::optional<QDateTime>(qint32 pid)> session;
        // Main thread; none: the shared Full Disk Access state is effective.
        std::function<bool()> hasFullDiskAccess;
        // Any thread: the application that opens "obsidian://" links; none when none is installed.
        std::function<std::optional<QString>()> application;
        // Main thread: hands the link to that application; true once it took it.
        std::function<QCoro::Task<bool>(QUrl url, QString application)> openURL;
        ObsidianRecentNotes::Limits recentLimits;
        // Runs on the service's queue before each file access (the demo writes its vault once).
        std::function<void()> prepareFiles;
    };

    ObsidianNoteService(Environment environment, Mode mode);
    ~ObsidianNoteService() override;

    // "obsidian/obsidian.json" below the config folder, then the Flatpak and Snap places below home.
    static QStringList configPaths(const QString& home, const QString& configHome);
    // The launch date of the process when the workspace runs it as Obsidian; the distant past when
    // it reports none.
    static std::optional<QDateTime> launchDate(const platform::Workspace& workspace, qint32 pid);
    // The id of a note, folder or bookmark group: the MD5 digest of the text's UTF-8 bytes.
    static QUuid id(const QString& text);

    Mode mode() const;
    QCoro::Task<NotionSidebarReadResult> read(qint32 pid, QSet<QUuid> expandedPages,
                                              std::shared_ptr<NotionSidebarCancellation> cancellation) override;
    QCoro::Task<NotionSidebarOpenResult> open(NotionSidebarEntry entry, std::function<void()> prepare) override;
    bool loadsFullTree() const override;
    std::optional<NotionSidebarChangeWatch> changeWatch(const NotionSidebarSource& source) const override;

    // The first lines of a Markdown note while its process is current; none otherwise.
    QCoro::Task<std::optional<QString>> excerpt(NotionSidebarEntry entry);
    // The excerpt of the note at the path, waiting for the service's queue: for callers off the
    // main thread that know no process (a preview card).
    std::optional<QString> excerptOfFile(const QString& path, const QString& title) const;

    // Any thread: the vault folder the vault lists name; none without a readable list.
    std::optional<QString> chosenVault() const;
    // Whether the vault lies in one of the home folder's protected folders, paths resolved.
    bool isProtected(const QString& vault) const;
    // The first vault list present, else the first place one would be.
    QString configPath() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace quaymark
