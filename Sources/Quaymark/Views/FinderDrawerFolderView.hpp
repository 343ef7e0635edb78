#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QListWidget;

namespace quaymark {

class NotificationCenter;

// The Finder drawer's content for now: the folder it opens on (the link folder, else the first
// prewarmed root folder, else the home folder) with the names of its entries, read off the main
// thread each time the drawer is about to show.
class FinderDrawerFolderView final : public QWidget {
    Q_OBJECT
public:
    explicit FinderDrawerFolderView(NotificationCenter* notifications = nullptr, QWidget* parent = nullptr);
    ~FinderDrawerFolderView() override;

    // The folder the drawer opens on now.
    static QUrl currentFolder();

    QUrl folder() const { return m_folder; }
    QString title() const;
    QStringList entryNames() const;
    // Reads the current folder again (the drawer calls it before it shows).
    void reload();

Q_SIGNALS:
    void entriesLoaded();

private:
    void showEntries(int generation, const QUrl& folder, const QStringList& names, const QList<bool>& folders);

    NotificationCenter& m_notifications;
    QObject m_observerContext;
    QLabel* m_title = nullptr;
    QListWidget* m_list = nullptr;
    QUrl m_folder;
    int m_generation = 0;
};

} // namespace quaymark
