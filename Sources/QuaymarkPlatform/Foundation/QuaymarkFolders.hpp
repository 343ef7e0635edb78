#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <expected>

namespace quaymark {

// Every folder the program keeps files in, from the freedesktop base folders, each with a folder
// "quaymark" one level below it:
//   config   $XDG_CONFIG_HOME/quaymark (~/.config)       the configuration and the user's own files
//   state    $XDG_STATE_HOME/quaymark  (~/.local/state)  runtime state and every log
//   cache    $XDG_CACHE_HOME/quaymark  (~/.cache)        caches and generated demo data; deleting it
//                                                        loses nothing the user made
//   runtime  $XDG_RUNTIME_DIR/quaymark                   the instance lock and socket, private copies
// A variable that is unset, empty or not absolute counts as unset. Without a runtime folder the
// program uses a private folder of its own in the temporary folder ("quaymark-<uid>").
class QuaymarkFolders {
public:
    static constexpr const char* folderName = "quaymark";

    // The base folders, resolved.
    struct Bases {
        QString home;
        QString configHome;
        QString dataHome;
        QString stateHome;
        QString cacheHome;
        QString runtimeHome; // empty: $XDG_RUNTIME_DIR unset or not absolute
        QString temporary;   // where the private runtime fallback goes
    };

    static Bases basesOf(const QProcessEnvironment& environment);
    // The folders of this process's environment (read afresh on each call).
    static QuaymarkFolders fromEnvironment();
    static QuaymarkFolders of(const QProcessEnvironment& environment) { return QuaymarkFolders(basesOf(environment)); }

    explicit QuaymarkFolders(Bases bases);

    const Bases& bases() const { return m_bases; }
    QString config() const;
    QString state() const;
    QString cache() const;
    // The runtime folder, made when missing (mode 0700) and checked to be a folder of this user
    // that no one else may enter, never a link; the reason when it is not.
    std::expected<QString, QString> runtime() const;
    // Where runtime() would be, without making or checking it.
    QString runtimePath() const;

    QString configurationFile() const;
    QString shortcutIconsFolder() const;
    QString runtimeStateFile() const;
    QString diagnosticLogFile() const;
    QString hoverLogFile() const;
    QString tabPreviewsFolder() const;
    QString recentActivityFaviconsFile() const;
    QString demoHomeFolder() const;
    QString demoBrowserProfileFolder() const;
    QString demoBrowserHomeFolder() const;
    // The demo assistants' caches, apart from those of the user's own assistants.
    QString demoCachesFolder() const;

    // Makes the folder (mode 0700) when missing, then checks it: a real folder, owned by this
    // user, with no access for group or others.
    static std::expected<void, QString> ensurePrivateFolder(const QString& path);

private:
    Bases m_bases;
};

} // namespace quaymark
