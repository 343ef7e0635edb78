#include "Freedesktop/Applications/XdgAppBindings.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace quaymark::platform {

namespace xdg_bindings_detail {

const QString octetStream = QStringLiteral("application/octet-stream");
const QString defaultsSection = QStringLiteral("Default Applications");

QStringList pathList(const QString& variable, const QStringList& fallback)
{
    const QStringList paths = qEnvironmentVariable(variable.toLatin1().constData()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return paths.isEmpty() ? fallback : paths;
}

// Regular files only (a FIFO in a list's place would block the reader), of at most `limit` bytes;
// empty otherwise.
QByteArray readSmallFile(const QString& path, qint64 limit)
{
    return XdgUserDirectories::readSmallFile(path, limit).value_or(QByteArray());
}

// The canonical name of a type, aliases resolved; the text itself when the database lacks it.
QString canonical(const QString& name)
{
    const QString trimmed = name.trimmed();
    const QMimeType type = QMimeDatabase().mimeTypeForName(trimmed);
    return type.isValid() ? type.name() : trimmed;
}

bool isValidDesktopID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*\\.desktop$"));
    return pattern.match(id).hasMatch();
}

QString sectionName(const QString& line)
{
    return line.mid(1, line.size() - 2).trimmed();
}

bool isSectionLine(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

QString keyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals <= 0 ? QString() : line.left(equals).trimmed();
}

QStringList idsOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    QStringList ids;
    for (const QString& id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty())
            ids.append(trimmed);
    }
    return ids;
}

using DesktopEntry = XdgAppBindings::DesktopEntry;

std::optional<DesktopEntry> readEntry(const QString& path, qint64 limit)
{
    const QByteArray bytes = readSmallFile(path, limit);
    if (bytes.isEmpty())
        return std::nullopt;
    return XdgAppBindings::parseDesktopEntry(bytes);
}

QString localizedName(const DesktopEntry& entry)
{
    const QString locale = QLocale().name(); // "zh_CN"
    for (const QString& key : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        if (const QString name = entry.localizedNames.value(key); !name.isEmpty())
            return name;
    }
    return entry.name;
}

} // namespace xdg_bindings_detail

namespace xb = xdg_bindings_detail;

std::optional<XdgAppBindings::DesktopEntry> XdgAppBindings::parseDesktopEntry(const QByteArray& bytes)
{
    using namespace xdg_bindings_detail;
    bool inEntry = false;
    bool isApplication = false;
    bool hidden = false;
    DesktopEntry entry;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (isSectionLine(line)) {
            inEntry = sectionName(line) == QStringLiteral("Desktop Entry");
            continue;
        }
        const QString key = keyOf(line);
        if (!inEntry || key.isEmpty())
            continue;
        const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (key == QStringLiteral("Type"))
            isApplication = value == QStringLiteral("Application");
        else if (key == QStringLiteral("Hidden"))
            hidden = value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        else if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key.startsWith(QStringLiteral("Name[")) && key.endsWith(QLatin1Char(']')))
            entry.localizedNames.insert(key.mid(5, key.size() - 6), value);
        else if (key == QStringLiteral("Exec"))
            entry.exec = value;
        else if (key == QStringLiteral("MimeType")) {
            for (const QString& type : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                entry.mimeTypes.append(canonical(type));
        }
    }
    if (!isApplication || hidden)
        return std::nullopt;
    return entry;
}

// Everything the desktop says, read once per question.
struct XdgAppBindings::Index {
    QHash<QString, Entry> entries; // by desktop id
    QStringList order;             // ids in scan order
    QList<AssociationList> lists;  // in the order of associationFiles()

    std::optional<QString> installed(const QString& id) const
    {
        const auto it = entries.constFind(id);
        return it == entries.cend() ? std::nullopt : std::optional(it->path);
    }
};

XdgAppBindings::Directories XdgAppBindings::Directories::fromEnvironment()
{
    Directories directories;
    const QuaymarkFolders::Bases bases = QuaymarkFolders::fromEnvironment().bases();
    directories.configHome = bases.configHome;
    directories.configDirs = xb::pathList(QStringLiteral("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
    directories.dataHome = bases.dataHome;
    directories.dataDirs = xb::pathList(QStringLiteral("XDG_DATA_DIRS"), {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        directories.desktopNames.append(name.toLower());
    return directories;
}

XdgAppBindings::XdgAppBindings(Directories directories) : m_directories(std::move(directories)) {}

QStringList XdgAppBindings::applicationDirectories() const
{
    QStringList folders{m_directories.dataHome + QStringLiteral("/applications")};
    for (const QString& dir : m_directories.dataDirs)
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

QStringList XdgAppBindings::associationFiles() const
{
    QStringList folders{m_directories.configHome};
    folders += m_directories.configDirs;
    for (const QString& folder : applicationDirectories())
        folders.append(folder);
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : m_directories.desktopNames)
            files.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return files;
}

QString XdgAppBindings::userAssociationFile() const
{
    return m_directories.configHome + QStringLiteral("/mimeapps.list");
}

std::optional<QString> XdgAppBindings::desktopID(const QString& entryPath) const
{
    const QString clean = QDir::cleanPath(QFileInfo(entryPath).absoluteFilePath());
    for (const QString& folder : applicationDirectories()) {
        const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
        if (!clean.startsWith(base))
            continue;
        const QString id = clean.mid(base.size()).replace(QLatin1Char('/'), QLatin1Char('-'));
        if (xb::isValidDesktopID(id))
            return id;
    }
    return std::nullopt;
}

XdgAppBindings::Index XdgAppBindings::index() const
{
    Index made;
    for (const QString& folder : applicationDirectories()) {
        const QDir base(folder);
        if (!base.exists())
            continue;
        QStringList relative;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            relative.append(base.relativeFilePath(it.next()));
        relative.sort();
        for (const QString& path : relative) {
            const QString id = QString(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            // An id found in an earlier folder hides the later ones, even when that entry is hidden.
            if (made.entries.contains(id) || !xb::isValidDesktopID(id))
                continue;
            const QString full = base.filePath(path);
            const auto entry = xb::readEntry(full, maximumFileBytes);
            made.entries.insert(id, Entry{entry ? full : QString(), entry ? entry->mimeTypes : QStringList()});
            if (entry)
                made.order.append(id);
        }
    }
    // Hidden entries only shadow; they are not installed.
    for (auto it = made.entries.begin(); it != made.entries.end();) {
        if (it->path.isEmpty())
            it = made.entries.erase(it);
        else
            ++it;
    }
    for (const QString& file : associationFiles())
        made.lists.append(parseAssociations(xb::readSmallFile(file, maximumFileBytes)));
    return made;
}

QStringList XdgAppBindings::typeChain(const QMimeType& type)
{
    QStringList chain{type.name()};
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor != xb::octetStream && !chain.contains(ancestor))
            chain.append(ancestor);
    }
    return chain;
}

XdgAppBindings::AssociationList XdgAppBindings::parseAssociations(const QByteArray& text)
{
    AssociationList list;
    QHash<QString, QStringList>* section = nullptr;
    for (const QString& raw : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (xb::isSectionLine(line)) {
            const QString name = xb::sectionName(line);
            section = name == xb::defaultsSection                        ? &list.defaults
                    : name == QStringLiteral("Added Associations")   ? &list.added
                    : name == QStringLiteral("Removed Associations") ? &list.removed
                                                                     : nullptr;
            continue;
        }
        const QString key = xb::keyOf(line);
        if (!section || key.isEmpty())
            continue;
        QStringList& ids = (*section)[xb::canonical(key)];
        for (const QString& id : xb::idsOf(line)) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    return list;
}

QByteArray XdgAppBindings::settingDefault(const QByteArray& text, const QString& mimeType, const QString& desktopID)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line feed comes back when joining
    const QString type = xb::canonical(mimeType);

    qsizetype sectionStart = -1;
    qsizetype sectionEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!xb::isSectionLine(line))
            continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (xb::sectionName(line) == xb::defaultsSection)
            sectionStart = i;
    }

    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + xb::defaultsSection + QLatin1Char(']'));
        lines.append(mimeType + QLatin1Char('=') + desktopID + QLatin1Char(';'));
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }

    QStringList ids{desktopID};
    qsizetype replaced = -1;
    qsizetype lastKey = sectionStart;
    for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = xb::keyOf(line);
        if (key.isEmpty() || xb::canonical(key) != type) {
            lastKey = i;
            continue;
        }
        for (const QString& id : xb::idsOf(line)) {
            if (!ids.contains(id))
                ids.append(id);
        }
        if (replaced < 0) {
            replaced = i;
            lastKey = i;
        } else {
            // A second line for the type would leave the answer to the reader: one line is kept.
            lines.removeAt(i);
            --i;
            --sectionEnd;
        }
    }
    const QString newLine = (replaced >= 0 ? xb::keyOf(lines[replaced]) : mimeType) + QLatin1Char('=') + ids.join(QLatin1Char(';'))
        + QLatin1Char(';');
    if (replaced >= 0)
        lines[replaced] = newLine;
    else
        lines.insert(lastKey + 1, newLine);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QStringList XdgAppBindings::applicationsFor(const Index& made, const QStringList& chain)
{
    QStringList paths;
    QSet<QString> seen;
    for (const QString& name : chain) {
        QSet<QString> removed;
        for (const AssociationList& list : made.lists) {
            for (const QString& id : list.removed.value(name))
                removed.insert(id);
        }
        const auto take = [&](const QString& id) {
            if (seen.contains(id) || removed.contains(id))
                return;
            if (const auto path = made.installed(id)) {
                seen.insert(id);
                paths.append(*path);
            }
        };
        for (const AssociationList& list : made.lists) {
            for (const QString& id : list.added.value(name))
                take(id);
        }
        for (const QString& id : made.order) {
            if (made.entries.value(id).mimeTypes.contains(name))
                take(id);
        }
    }
    return paths;
}

std::optional<QString> XdgAppBindings::defaultFor(const Index& made, const QStringList& chain)
{
    for (const QString& name : chain) {
        for (const AssociationList& list : made.lists) {
            for (const QString& id : list.defaults.value(name)) {
                if (const auto path = made.installed(id))
                    return path;
            }
        }
    }
    // No default named: the most preferred application able to open it.
    const QStringList able = applicationsFor(made, chain);
    return able.isEmpty() ? std::nullopt : std::optional(able.first());
}

QStringList XdgAppBindings::typeNames(const QString& mimeType)
{
    // A URL scheme's handler type ("x-scheme-handler/mailto") is in no MIME database.
    if (mimeType.startsWith(QLatin1String("x-scheme-handler/"), Qt::CaseInsensitive))
        return {mimeType.toLower()};
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid())
        return type.name() == xb::octetStream ? QStringList() : typeChain(type);
    // A type the database lacks (or no database is found) is still its own name, as the lists and
    // entries name it; only its ancestors are unknown.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*$"));
    const QString trimmed = mimeType.trimmed();
    return name.match(trimmed).hasMatch() ? QStringList{trimmed} : QStringList();
}

QStringList XdgAppBindings::applicationsForContentType(const QString& mimeType) const
{
    const QStringList names = typeNames(mimeType);
    return names.isEmpty() ? QStringList() : applicationsFor(index(), names);
}

std::optional<QString> XdgAppBindings::defaultApplicationForContentType(const QString& mimeType) const
{
    const QStringList names = typeNames(mimeType);
    return names.isEmpty() ? std::nullopt : defaultFor(index(), names);
}

std::optional<QString> XdgAppBindings::defaultApplicationForScheme(const QString& scheme) const
{
    // RFC 3986 scheme characters only, so the text names one type and no other key.
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (!valid.match(scheme).hasMatch())
        return std::nullopt;
    return defaultFor(index(), {QStringLiteral("x-scheme-handler/") + scheme});
}

QStringList XdgAppBindings::applicationsForFile(const QString& filePath) const
{
    return applicationsForContentType(QMimeDatabase().mimeTypeForFile(filePath).name());
}

std::optional<QString> XdgAppBindings::defaultApplicationForFile(const QString& filePath) const
{
    return defaultApplicationForContentType(QMimeDatabase().mimeTypeForFile(filePath).name());
}

std::expected<void, QString> XdgAppBindings::setDefaultApplicationForContentTypeOfFile(const QString& applicationPath,
                                                                                      const QString& filePath)
{
    const auto id = desktopID(applicationPath);
    if (!id || !application(applicationPath))
        return std::unexpected(QStringLiteral("not an installed application entry: ") + QFileInfo(applicationPath).fileName());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath);
    // Every unrecognised file is of the generic type: a default for it would open them all.
    if (!type.isValid() || type.name() == xb::octetStream)
        return std::unexpected(QStringLiteral("the file's type is not recognised"));

    const std::lock_guard lock(m_writeMutex);
    const QString path = userAssociationFile();
    QByteArray existing;
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> read = XdgUserDirectories::readSmallFile(path, maximumFileBytes);
        if (!read)
            return std::unexpected(QStringLiteral("the association list is not a regular file of at most %1 bytes").arg(maximumFileBytes));
        existing = *read;
    }
    if (!QDir().mkpath(m_directories.configHome))
        return std::unexpected(QStringLiteral("cannot create ") + m_directories.configHome);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    file.write(settingDefault(existing, type.name(), *id));
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::optional<BundleMetadata> XdgAppBindings::application(const QString& applicationPath) const
{
    if (QFileInfo(applicationPath).suffix() != QStringLiteral("desktop"))
        return std::nullopt;
    const auto entry = xb::readEntry(applicationPath, maximumFileBytes);
    if (!entry)
        return std::nullopt;
    BundleMetadata metadata;
    metadata.bundleIdentifier = desktopID(applicationPath).value_or(QFileInfo(applicationPath).fileName());
    if (const QString name = xb::localizedName(*entry); !name.isEmpty())
        metadata.displayName = name;
    if (!entry->name.isEmpty())
        metadata.bundleName = entry->name;
    return metadata;
}

} // namespace quaymark::platform
