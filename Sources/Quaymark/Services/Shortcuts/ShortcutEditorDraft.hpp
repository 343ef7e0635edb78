#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

namespace quaymark {

// What the shortcut editor edits: a stored shortcut, or a blank one that Done adds.
struct ShortcutEditorSession {
    ShortcutItem shortcut;
    bool isUncommon = false; // kept under "More Links" instead of the main panel
    bool isNew = false;

    static ShortcutEditorSession newShortcut(bool isUncommon = false);
    static ShortcutEditorSession editing(ShortcutItem shortcut, bool isUncommon);
};

// Where target texts are resolved for naming: the home folder a leading tilde stands for and the
// locales a desktop entry's Name is read in (most specific first).
struct ShortcutEditorNaming {
    QString home;
    QStringList locales;

    // The user's home and the system locale.
    static ShortcutEditorNaming system();
};

// The target rules of the editor. A desktop entry plays an application bundle: its Name is the
// bundle's display name.
namespace ShortcutEditorTargets {

// The kind of a typed target: a desktop entry path (".desktop") is an application, then the
// shared rule (application bundle, web address, any other URL or path).
ShortcutKind detect(const QString& text);
// A "file://" URL, or a path starting with "/" once a leading tilde is expanded; none otherwise.
std::optional<QUrl> fileURL(const QString& text, const QString& home);
// For a trimmed target: an existing application's display name, an existing file's or folder's
// name, a web address's host without a leading "www."; none otherwise. Reads the file system.
std::optional<QString> suggestedName(const QString& trimmedText, const ShortcutEditorNaming& naming);
// A desktop entry's Name (in the locales, then untranslated), else the file's name without its
// extension; none when nothing is left.
std::optional<QString> appDisplayName(const QString& path, const QStringList& locales);

} // namespace ShortcutEditorTargets

// The editor's private copy of a shortcut. Nothing is stored until the form commits it.
struct ShortcutEditorDraft {
    static constexpr const char* kDefaultIconColor = "3274DF";
    // The text-icon colour choices, in the order the palette shows them.
    static const std::array<QString, 8>& iconColors();

    QUuid id;
    QString symbolName;
    bool isNew = false;
    QString title;
    QString value;
    ShortcutKind kind = ShortcutKind::url;
    QString iconImagePath;
    std::optional<QString> originalIconImagePath;
    QString defaultIconImagePath;
    ShortcutIconStyle iconStyle = ShortcutIconStyle::automatic;
    QString iconText;
    QString iconColor = QString::fromLatin1(kDefaultIconColor);
    bool isUncommon = false;
    QString autoTitle; // the last name automatic naming put in

    ShortcutEditorDraft() = default;
    explicit ShortcutEditorDraft(const ShortcutEditorSession& session);

    // "Not Set" for a new shortcut left without a name; otherwise the title as it stands.
    QString savedTitle() const;

    // The target field's text changed (every keystroke): a changed text drops the default icon,
    // the kind follows, a new shortcut's automatic name follows.
    void setTarget(const QString& text, const ShortcutEditorNaming& naming);
    // A new shortcut still without a name of the user's own is named after the target.
    void fillNameIfNeeded(const QString& target, const ShortcutEditorNaming& naming);
    // A switch to the text icon starts from the title's letters when it has no text yet.
    void setIconStyle(ShortcutIconStyle style);
    // The text icon's field lost the focus: its text is cut to the icon form.
    void normalizeIconText();

    // Done is offered: not while the text icon has no letters, nor for an existing shortcut whose
    // target was emptied (it would be stored empty and then dropped as a placeholder).
    bool canCommit() const;
    // Done on a new shortcut with a blank target closes without storing.
    bool storesNothing() const;

    // The shortcut Done stores (the automatic name filled in first). `savedIconPath` turns a
    // chosen custom image into the path to keep (imported into the icon folder).
    ShortcutItem savedItem(const ShortcutEditorNaming& naming,
                           const std::function<std::optional<QString>(const QString& path, const QUuid& id)>& savedIconPath) const;

    bool operator==(const ShortcutEditorDraft&) const = default;
};

} // namespace quaymark
