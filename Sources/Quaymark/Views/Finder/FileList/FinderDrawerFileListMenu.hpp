#pragma once

#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"
#include "Services/Finder/FinderDrawerOpenWithApp.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListCallbacks.hpp"

#include <memory>
#include <optional>

namespace quaymark {

// The file list's context menu, built afresh for one secondary click from the selected items.
// Every entry calls one of the list's callbacks with what it copied when the menu was built, or
// opens with an application, shares or starts a rename; an absent callback leaves its entry out.
// Separators stand only between groups: the menu never starts or ends with one, nor shows two.
namespace FinderDrawerFileListMenu {

// Move targets the menu offers at most.
inline constexpr int maximumMoveTargets = 3;

struct Request {
    QList<FinderDrawerFileItem> items; // the selected items, in row order
    QUrl folderURL;                    // the folder the list shows
    QList<QUrl> recentMoveTargets;
};

// Where the facts come from.
struct Sources {
    std::shared_ptr<const platform::AppBindings> bindings;
    QString emailProgram = QStringLiteral("xdg-email");
    std::optional<QString> ownIdentifier; // this program's desktop entry, left out of Open With
};

// What the menu needs to know of the disk, read off the main thread.
struct Facts {
    bool folderWritable = false;
    bool canRename = false; // one item whose containing folder is writable
    QList<FinderDrawerOpenWithApp> openWithApps;
    QList<FinderDrawerFileActions::ShareService> shareServices;
    QList<QUrl> moveTargets; // recent targets that exist, at most the maximum
};

// Reads the disk: call it off the main thread.
Facts readFacts(const Request& request, const Sources& sources);

struct Actions {
    FinderDrawerFileListCallbacks callbacks;
    std::function<void(const FinderDrawerFileItem&)> startRenaming;
    std::function<void(const QUrl& file, const FinderDrawerOpenWithApp& app)> openWith;
    std::function<void(const FinderDrawerFileActions::ShareService&)> share;
    std::function<QIcon(const FinderDrawerOpenWithApp& app)> appIcon;
    QList<FinderDrawerFileTemplateGroup> templateGroups;
};

ActionMenu build(const Request& request, const Facts& facts, bool clipboardHoldsFiles, const Actions& actions);

ActionMenuItem openWithSubmenu(const Request& request, const Facts& facts, const Actions& actions);
ActionMenuItem shareSubmenu(const Request& request, const Facts& facts, const Actions& actions);
ActionMenuItem moveSubmenu(const Request& request, const Facts& facts, const Actions& actions);
ActionMenuItem newSubmenu(const Actions& actions);

} // namespace FinderDrawerFileListMenu

} // namespace quaymark
