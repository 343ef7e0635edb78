#pragma once

#include "Models/Finder/FinderDrawerFolderLists.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace quaymark {

class FinderDrawerController;
class QuaymarkConfigurationStore;

// Adding a folder to the drawer through a folder dialog. The dialog counts as one window the
// drawer presents from just before it shows until its completion. Main thread only.
class FinderDrawerFolderChooser {
public:
    using Completion = std::function<void(std::optional<QUrl> chosen)>;
    // Shows the dialog and calls the completion once, later, with the folder chosen or none.
    using Dialog = std::function<void(Completion completion)>;

    std::function<void(bool active)> setExternalWindowPresentationActive;
    Dialog showDialog;

    // Counted through the controller, with a modeless folder dialog over `parent`.
    static FinderDrawerFolderChooser forController(FinderDrawerController& controller, QWidget* parent = nullptr);
    // Counted through the controller, with the "Move To" folder dialog.
    static FinderDrawerFolderChooser forMoveTarget(FinderDrawerController& controller, QWidget* parent = nullptr);
    // A non-native folder dialog, single directory, shown modeless.
    static Dialog folderDialog(QWidget* parent);
    // The same dialog titled "Move To", its button "Move".
    static Dialog moveTargetDialog(QWidget* parent);

    // Shows the dialog, counted up once before and down once in its completion; on a usable
    // folder `chosen` gets its standardized path.
    void chooseFolder(std::function<void(const QString& path)> chosen) const;
    void chooseFolderToAdd(std::function<void(const QString& path)> chosen) const { chooseFolder(std::move(chosen)); }
    // chooseFolder() for a move: the items and the folder chosen go to `move`.
    void chooseMoveTarget(const QList<QUrl>& urls, std::function<void(const QList<QUrl>&, const QUrl&)> move) const;

    // The absolute local path of a folder URL without a trailing slash; none for anything else.
    static std::optional<QString> standardizedFolderPath(const QUrl& url);
    // The lists after choosing `path`: un-hidden, and added unless shown or a default place.
    static FinderDrawerFolderLists addingFolder(const QString& path, const FinderDrawerFolderLists& lists,
                                                const QSet<QString>& loadedRootIDs,
                                                const QSet<QString>& defaultSidebarPaths);
    // addingFolder() applied to the stored lists in one write.
    static void storeChosenFolder(QuaymarkConfigurationStore& store, const QString& path,
                                  const QSet<QString>& loadedRootIDs, const QSet<QString>& defaultSidebarPaths);
};

} // namespace quaymark
