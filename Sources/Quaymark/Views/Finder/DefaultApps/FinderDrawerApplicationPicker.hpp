#pragma once

#include "Services/Finder/FinderDrawerOpenWithApp.hpp"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;

namespace quaymark {

// The panel in which the user picks any application: the desktop's application entries
// (Type=Application, shown in menus) by name, read off the main thread. While it is open the
// Finder drawer counts it as one of its windows.
class FinderDrawerApplicationPicker final : public QDialog {
    Q_OBJECT
public:
    // Entries listed at most.
    static constexpr qsizetype kMaximumEntries = 4096;

    struct Environment {
        // Raised once when the picker shows, lowered once when it is gone.
        std::function<void(bool)> setExternalWindowPresentationActive;
        // The XDG data folders whose "applications" hold the entries; empty: the environment's.
        QStringList dataFolders;
    };

    // The application entries below the folders' "applications", sorted by name as a file
    // browser sorts; each URL the entry file. Reads the disk.
    static QList<FinderDrawerOpenWithApp> applications(const QStringList& dataFolders);
    // $XDG_DATA_HOME, then $XDG_DATA_DIRS (their defaults when unset).
    static QStringList environmentDataFolders();

    // Shows the picker and returns at once; `onSelection` runs later on the main thread, at most
    // once, and not when the user cancels.
    static QPointer<FinderDrawerApplicationPicker> chooseApplication(const QString& title, std::function<void(const QUrl&)> onSelection,
                                                                     Environment environment);

    bool isLoaded() const { return m_loaded; }
    // Picks the listed entry at that row and accepts.
    void choose(int row);

Q_SIGNALS:
    void loaded();

private:
    FinderDrawerApplicationPicker(const QString& title, std::function<void(const QUrl&)> onSelection, Environment environment);
    void show(QList<FinderDrawerOpenWithApp> apps);

    std::function<void(const QUrl&)> m_onSelection;
    Environment m_environment;
    QListWidget* m_list = nullptr;
    QList<FinderDrawerOpenWithApp> m_apps;
    bool m_loaded = false;
    bool m_counted = false;
};

} // namespace quaymark
