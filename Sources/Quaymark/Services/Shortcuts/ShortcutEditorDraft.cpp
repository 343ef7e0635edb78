#include "Services/Shortcuts/ShortcutEditorDraft.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace quaymark {

ShortcutEditorSession ShortcutEditorSession::newShortcut(bool isUncommon)
{
    return {ShortcutItem::empty(), isUncommon, true};
}

ShortcutEditorSession ShortcutEditorSession::editing(ShortcutItem shortcut, bool isUncommon)
{
    return {std::move(shortcut), isUncommon, false};
}

ShortcutEditorNaming ShortcutEditorNaming::system()
{
    return {QDir::homePath(), platform::x11_desktop_entries::localeCandidates(QLocale::system().name())};
}

namespace ShortcutEditorTargets {

namespace {

bool isDesktopEntryPath(const QString& trimmed)
{
    return trimmed.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

} // namespace

ShortcutKind detect(const QString& text)
{
    if (isDesktopEntryPath(text.trimmed()))
        return ShortcutKind::app;
    return ShortcutKinds::detect(text);
}

std::optional<QUrl> fileURL(const QString& text, const QString& home)
{
    if (text.startsWith(QStringLiteral("file://"))) {
        const QUrl url(text);
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    const QString expanded = expandingLeadingTilde(text, home);
    if (expanded.startsWith(u'/'))
        return QUrl::fromLocalFile(expanded);
    return std::nullopt;
}

std::optional<QString> appDisplayName(const QString& path, const QStringList& locales)
{
    const QFileInfo info(path);
    QStringList candidates;
    if (info.isFile() && info.size() <= platform::X11DesktopEntryIndex::maximumEntryFileBytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray contents = file.read(platform::X11DesktopEntryIndex::maximumEntryFileBytes);
            if (const auto entry = platform::x11_desktop_entries::parse(info.fileName(), path, contents, locales))
                candidates << entry->name << entry->untranslatedName;
        }
    }
    candidates << info.completeBaseName();
    for (const QString& candidate : candidates)
        if (const QString trimmed = candidate.trimmed(); !trimmed.isEmpty())
            return trimmed;
    return std::nullopt;
}

std::optional<QString> suggestedName(const QString& trimmedText, const ShortcutEditorNaming& naming)
{
    if (const std::optional<QUrl> file = fileURL(trimmedText, naming.home)) {
        const QString path = file->toLocalFile();
        const QFileInfo info(path);
        if (info.exists()) {
            const QString suffix = info.suffix();
            if (suffix.compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0 ||
                suffix.compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0)
                return appDisplayName(path, naming.locales);
            const QString name = QDir::cleanPath(path) == QStringLiteral("/") ? QStringLiteral("/") : info.fileName();
            return name.isEmpty() ? std::nullopt : std::optional(name);
        }
    }
    if (const std::optional<QUrl> web = ShortcutKinds::webURL(trimmedText)) {
        QString host = web->host();
        if (host.startsWith(QStringLiteral("www.")))
            host = host.mid(4);
        return host.isEmpty() ? std::nullopt : std::optional(host);
    }
    return std::nullopt;
}

} // namespace ShortcutEditorTargets

const std::array<QString, 8>& ShortcutEditorDraft::iconColors()
{
    static const std::array<QString, 8> colors{QStringLiteral("3274DF"), QStringLiteral("258368"), QStringLiteral("B76126"),
                                               QStringLiteral("CA4D5E"), QStringLiteral("8159BA"), QStringLiteral("237F99"),
                                               QStringLiteral("656A73"), QStringLiteral("B44680")};
    return colors;
}

ShortcutEditorDraft::ShortcutEditorDraft(const ShortcutEditorSession& session)
{
    const ShortcutItem& shortcut = session.shortcut;
    id = shortcut.id;
    symbolName = shortcut.symbolName;
    isNew = session.isNew;
    title = session.isNew && shortcut.value.isEmpty() ? QString() : shortcut.title;
    value = shortcut.value;
    kind = shortcut.kind;
    iconImagePath = shortcut.iconImagePath.value_or(QString());
    originalIconImagePath = shortcut.iconImagePath;
    // A web shortcut stored before icon styles kept its fetched icon as its image.
    defaultIconImagePath = shortcut.kind == ShortcutKind::url && !shortcut.iconStyle ? shortcut.iconImagePath.value_or(QString())
                                                                                     : shortcut.defaultIconImagePath.value_or(QString());
    iconStyle = shortcut.resolvedIconStyle();
    iconText = shortcut.textIcon ? shortcut.textIcon->text : QString();
    iconColor = shortcut.textIcon ? shortcut.textIcon->color : QString::fromLatin1(kDefaultIconColor);
    isUncommon = session.isUncommon;
}

QString ShortcutEditorDraft::savedTitle() const
{
    if (isNew && title.trimmed().isEmpty())
        return QuaymarkL10n::string("shortcuts.empty.title", "Not Set");
    return title;
}

void ShortcutEditorDraft::setTarget(const QString& text, const ShortcutEditorNaming& naming)
{
    if (text != value)
        defaultIconImagePath.clear();
    value = text;
    kind = ShortcutEditorTargets::detect(text);
    fillNameIfNeeded(text, naming);
}

void ShortcutEditorDraft::fillNameIfNeeded(const QString& target, const ShortcutEditorNaming& naming)
{
    if (!isNew)
        return;
    if (!title.trimmed().isEmpty() && title != autoTitle)
        return;
    const QString name = ShortcutEditorTargets::suggestedName(target.trimmed(), naming).value_or(QString());
    title = name;
    autoTitle = name;
}

void ShortcutEditorDraft::setIconStyle(ShortcutIconStyle style)
{
    const bool toText = style == ShortcutIconStyle::text && iconStyle != ShortcutIconStyle::text;
    iconStyle = style;
    if (toText && iconText.isEmpty())
        iconText = ShortcutTextIcon::normalizedText(title);
}

void ShortcutEditorDraft::normalizeIconText()
{
    iconText = ShortcutTextIcon::normalizedText(iconText);
}

bool ShortcutEditorDraft::canCommit() const
{
    if (iconStyle == ShortcutIconStyle::text && ShortcutTextIcon::normalizedText(iconText).isEmpty())
        return false;
    return isNew || !value.trimmed().isEmpty();
}

bool ShortcutEditorDraft::storesNothing() const
{
    return isNew && value.trimmed().isEmpty();
}

ShortcutItem ShortcutEditorDraft::savedItem(
    const ShortcutEditorNaming& naming, const std::function<std::optional<QString>(const QString&, const QUuid&)>& savedIconPath) const
{
    ShortcutEditorDraft named = *this;
    named.fillNameIfNeeded(value.trimmed(), naming);

    ShortcutItem item;
    item.id = id;
    item.title = named.savedTitle();
    item.value = value;
    item.kind = kind;
    item.symbolName = symbolName;
    if (iconStyle == ShortcutIconStyle::custom)
        item.iconImagePath = savedIconPath ? savedIconPath(iconImagePath, id) : std::optional<QString>(iconImagePath);
    else
        item.iconImagePath = originalIconImagePath;
    item.iconStyle = iconStyle;
    item.textIcon = ShortcutTextIcon{ShortcutTextIcon::normalizedText(iconText), iconColor};
    if (!defaultIconImagePath.isEmpty())
        item.defaultIconImagePath = defaultIconImagePath;
    return item;
}

} // namespace quaymark
