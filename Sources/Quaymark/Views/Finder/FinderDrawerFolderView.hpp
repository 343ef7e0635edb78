#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quaymark {

class NotificationCenter;

// The Finder drawer's content for now: the folder it opens on (the link folder, else the chosen
// or first prewarmed root folder, else the home folder) with the names of its entries, read off
// the main thread each time the drawer is about to show. A menu lists the root folders (the home
// and standard folders, the mounted volumes, the added folders) and switches to one.
class FinderDrawerFolderView final : public QWidget {
    Q_OBJECT
public:
    explicit FinderDrawerFolderView(NotificationCenter* notifications = nullptr, QWidget* parent = nullptr);
    ~FinderDrawerFolderView() override;

    // The folder the drawer opens on now: the link folder, else `chosenRoot` when it is still a
    // root folder, else the first root folder, else home.
    static QUrl currentFolder(const QUrl& chosenRoot = {});

    QUrl folder() const { return m_folder; }
    QString title() const;
    QStringList entryNames() const;
    // The names in the root-folder menu, in order.
    QStringList rootNames() const;
    // Lists the root folder at that place in the menu.
    void chooseRoot(int index);
    // Reads the current folder again (the drawer calls it before it shows).
    void reload();
    // The "Default Apps…" button at the foot runs this; without one the button is hidden.
    void setOpenDefaultApps(std::function<void()> action);

Q_SIGNALS:
    void entriesLoaded();

protected:
    // The line icons are drawn in the text colour: a new palette draws them anew.
    void changeEvent(QEvent* event) override;

private:
    void showEntries(int generation, const QUrl& folder, const QStringList& names, const QList<bool>& folders);
    void fillRoots();
    void applyEntryIcons();

    NotificationCenter& m_notifications;
    QObject m_observerContext;
    QLabel* m_title = nullptr;
    QComboBox* m_roots = nullptr;
    QUrl m_chosenRoot;
    QListWidget* m_list = nullptr;
    QPushButton* m_defaultApps = nullptr;
    std::function<void()> m_openDefaultApps;
    QUrl m_folder;
    int m_generation = 0;
};

} // namespace quaymark
