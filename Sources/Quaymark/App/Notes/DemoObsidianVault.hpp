#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace quaymark {

// A small Markdown vault for the simulated desktop's Obsidian, written into the demo home at each
// start and named in the home's vault list ".config/obsidian/obsidian.json": notes in folders,
// the vault's sort order and a few bookmarks, each note dated back from `now`. Files the user added
// to the vault are left alone.
class DemoObsidianVault final {
public:
    struct Note {
        QString path; // below the vault
        int minutesAgo = 0;
        QString text;
    };
    static QList<Note> demoNotes();
    // The vault's folder below the home.
    static QString vaultFolder(const QString& home);
    // The vault list below the home.
    static QString vaultList(const QString& home);
    // False when a file could not be written.
    static bool write(const QString& home, const QDateTime& now);
};

} // namespace quaymark
