#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AppMenuItem.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Trash/TrashItem.hpp"
#include "Services/Trash/TrashService.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quaymark {

// How one file-manager script ended, with what it printed.
struct TrashFinderScriptOutcome {
    TrashCommandResult result = TrashCommandResult::failed;
    QString output;
};

// What the file manager's Put Back route needs of the desktop: the accessibility trust, scripts,
// the running file manager and its menus. Used only where the Trash cannot be read directly.
class TrashFinderAutomation {
public:
    virtual ~TrashFinderAutomation() = default;
    virtual bool isAccessibilityTrusted() const = 0;
    virtual TrashFinderScriptOutcome runAppleScript(const QString& script, Duration timeout) = 0;
    // The file manager's process, when it runs.
    virtual std::optional<RunningAppInfo> runningFinder() const = 0;
    virtual QList<AppMenuItem> menuItems(const RunningAppInfo& finder) const = 0;
    virtual bool perform(const AppMenuItem& item, const RunningAppInfo& finder) const = 0;
    // The titles of the file manager's Put Back command in its languages.
    virtual QSet<QString> putBackTitles() const = 0;
    virtual void wait(Duration duration) = 0;
};

// The file manager's Put Back command: reveal and select the item, check the selection, press the
// command (Command-Delete) in its menus, then wait until the item has left the Trash.
namespace TrashFinderPutBack {

inline constexpr Duration revealTimeout = Duration(4000);
inline constexpr Duration selectionCheckTimeout = Duration(2000);
inline constexpr Duration existenceCheckTimeout = Duration(1000);
inline constexpr Duration existenceCheckPause = Duration(100);
inline constexpr int existenceChecks = 15;
// The Delete key and the accessibility encoding of Command alone.
inline constexpr int putBackVirtualKey = 51;
inline constexpr int putBackModifiers = 0;
// The key of the Put Back command in the file manager's tables.
inline constexpr char putBackTitleKey[] = "N153.1";

// The path as a script string's content: "\" doubled, then '"' escaped.
QString escapedPath(const QString& path);
QString revealScript(const QString& path);
QString selectionCheckScript(const QString& path);
QString existenceScript(const QString& path);

// The record the file manager's menus are read for.
RunningAppInfo finderRecord(qint32 pid, std::optional<QUrl> bundleURL);

// The first enabled leaf of any menu, in menu-bar order, titled as one of the titles with the
// Command-Delete shortcut.
std::optional<AppMenuItem> putBackEntry(const QList<AppMenuItem>& menuBar, const QSet<QString>& titles);

// The Put Back titles of the file manager's tables: per language (in order) its table of key and
// text; a language adds its text for the key unless the text is the key itself.
QSet<QString> putBackTitles(const QList<std::pair<QString, QHash<QString, QString>>>& tables);

TrashItemActionResult restore(const TrashItem& item, const QStringList& directories, TrashFinderAutomation& automation);

} // namespace TrashFinderPutBack
} // namespace quaymark
