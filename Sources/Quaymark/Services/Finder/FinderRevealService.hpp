#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/FileReveal.hpp"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace quaymark {

// Reveals files, folders and applications in the file manager. Where no file manager answers
// before the time-out, the items' folders are opened with the default application instead.
// Returns without waiting. Main thread.
class FinderRevealService : public QObject {
    Q_OBJECT
public:
    static constexpr Duration showTimeout = seconds(2);
    // Folders opened when the file manager does not answer.
    static constexpr int maximumFallbackFolders = 8;

    using OpenFolder = std::function<void(const QUrl&)>;

    FinderRevealService(std::shared_ptr<platform::FileReveal> fileManager, OpenFolder openFolder, QObject* parent = nullptr);

    // The one instance, over the platform's file manager and workspace, created on first use.
    static FinderRevealService& shared();

    // False when nothing exists at the path (a broken link counts as missing); else the reveal
    // is started and the result is true.
    bool reveal(const QUrl& url);
    // Reveals every item, in order; nothing for the empty list. Existence is not tested.
    void reveal(const QList<QUrl>& urls);

    // The distinct folders holding the items, in order, at most `maximumFallbackFolders`.
    static QList<QUrl> enclosingFolders(const QList<QUrl>& urls);

private:
    void show(QList<QUrl> urls);

    std::shared_ptr<platform::FileReveal> m_fileManager;
    OpenFolder m_openFolder;
};

} // namespace quaymark
