#include "Views/Finder/Columns/FinderDrawerFolderChooser.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace quaymark {

FinderDrawerFolderChooser FinderDrawerFolderChooser::forController(FinderDrawerController& controller, QWidget* parent)
{
    FinderDrawerFolderChooser chooser;
    QPointer<FinderDrawerController> guard(&controller);
    chooser.setExternalWindowPresentationActive = [guard](bool active) {
        if (guard)
            guard->setExternalWindowPresentationActive(active);
    };
    chooser.showDialog = folderDialog(parent);
    return chooser;
}

FinderDrawerFolderChooser FinderDrawerFolderChooser::forMoveTarget(FinderDrawerController& controller, QWidget* parent)
{
    FinderDrawerFolderChooser chooser = forController(controller, parent);
    chooser.showDialog = moveTargetDialog(parent);
    return chooser;
}

namespace {

FinderDrawerFolderChooser::Dialog folderChooserDialog(QWidget* parent, QString title, QString prompt)
{
    QPointer<QWidget> owner(parent);
    return [owner, title, prompt](FinderDrawerFolderChooser::Completion completion) {
        using Completion = FinderDrawerFolderChooser::Completion;
        auto* dialog = new QFileDialog(owner, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setLabelText(QFileDialog::Accept, prompt);
        dialog->setDirectory(QDir::homePath());
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
        // finished() comes once, for a choice, a cancel or a close.
        auto done = std::make_shared<Completion>(std::move(completion));
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            std::optional<QUrl> chosen;
            if (result == QDialog::Accepted && !dialog->selectedUrls().isEmpty())
                chosen = dialog->selectedUrls().constFirst();
            if (*done) {
                const Completion call = std::exchange(*done, {});
                call(chosen);
            }
        });
        dialog->open();
    };
}

} // namespace

FinderDrawerFolderChooser::Dialog FinderDrawerFolderChooser::folderDialog(QWidget* parent)
{
    return folderChooserDialog(parent, QuaymarkL10n::string("systemPanel.addFolder.title", "Add Folder"),
                               QuaymarkL10n::string("systemPanel.add.prompt", "Add"));
}

FinderDrawerFolderChooser::Dialog FinderDrawerFolderChooser::moveTargetDialog(QWidget* parent)
{
    return folderChooserDialog(parent, QuaymarkL10n::string("systemPanel.moveTo.title", "Move To"),
                               QuaymarkL10n::string("systemPanel.move.prompt", "Move"));
}

void FinderDrawerFolderChooser::chooseFolder(std::function<void(const QString& path)> chosen) const
{
    if (!showDialog)
        return;
    const auto count = setExternalWindowPresentationActive;
    if (count)
        count(true);
    showDialog([count, chosen = std::move(chosen)](std::optional<QUrl> url) {
        if (url)
            if (const std::optional<QString> path = standardizedFolderPath(*url); path && chosen)
                chosen(*path);
        if (count)
            count(false);
    });
}

void FinderDrawerFolderChooser::chooseMoveTarget(const QList<QUrl>& urls, std::function<void(const QList<QUrl>&, const QUrl&)> move) const
{
    chooseFolder([urls, move = std::move(move)](const QString& path) {
        if (move)
            move(urls, QUrl::fromLocalFile(path));
    });
}

std::optional<QString> FinderDrawerFolderChooser::standardizedFolderPath(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString local = url.toLocalFile();
    if (local.isEmpty() || !QDir::isAbsolutePath(local))
        return std::nullopt;
    return QDir::cleanPath(local);
}

FinderDrawerFolderLists FinderDrawerFolderChooser::addingFolder(const QString& path, const FinderDrawerFolderLists& lists,
                                                                const QSet<QString>& loadedRootIDs,
                                                                const QSet<QString>& defaultSidebarPaths)
{
    QStringList added = lists.addedFolderPaths;
    QStringList hidden = lists.hiddenFolderPaths;
    hidden.removeAll(path);
    // A folder on show keeps its place in the added list, whatever it is.
    if (!loadedRootIDs.contains(path)) {
        added.removeAll(path);
        if (!defaultSidebarPaths.contains(path))
            added.append(path);
    }
    return {FinderDrawerView::uniquePathsPreservingOrder(added), FinderDrawerView::uniquePathsPreservingOrder(hidden)};
}

void FinderDrawerFolderChooser::storeChosenFolder(QuaymarkConfigurationStore& store, const QString& path,
                                                  const QSet<QString>& loadedRootIDs,
                                                  const QSet<QString>& defaultSidebarPaths)
{
    store.updateConfiguration([&](QuaymarkConfiguration& configuration) {
        QuaymarkFinderDrawerConfiguration& drawer = configuration.finderDrawer;
        const FinderDrawerFolderLists lists =
            addingFolder(path, {drawer.addedFolderPaths, drawer.hiddenFolderPaths}, loadedRootIDs, defaultSidebarPaths);
        drawer.addedFolderPaths = lists.addedFolderPaths;
        drawer.hiddenFolderPaths = lists.hiddenFolderPaths;
    });
}

} // namespace quaymark
