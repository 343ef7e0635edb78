#include "App/Notes/DemoObsidianVault.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark {

namespace {

bool writeDemoVaultFile(const QString& path, const QByteArray& bytes, const std::optional<QDateTime>& modified = std::nullopt)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (!QuaymarkAtomicFile::write(path, bytes, QStringLiteral("demo")).has_value())
        return false;
    if (!modified)
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(*modified, QFileDevice::FileModificationTime);
}

} // namespace

QList<DemoObsidianVault::Note> DemoObsidianVault::demoNotes()
{
    return {
        {QStringLiteral("Harbour Log.md"), 4,
         QStringLiteral("---\ntags: [harbour, daily]\n---\n# Harbour Log\nThe morning ferry left on time; the east crane is "
                        "back in service.\n\n- Pilot boat booked for 14:00\n- Check the tide table for Friday")},
        {QStringLiteral("Ideas/Tide Chart Widget.md"), 38,
         QStringLiteral("# Tide Chart Widget\nA small chart of the next two tides beside the clock.\nShow the height in metres.")},
        {QStringLiteral("Ideas/Quay Names.md"), 95,
         QStringLiteral("# Quay Names\nNorth Mole, Salt Steps, the Long Wall. Ask the harbourmaster about the old names.")},
        {QStringLiteral("Projects/Boat Shed/Shopping List.md"), 180,
         QStringLiteral("# Shopping List\n- Varnish\n- Two cleats\n- Rope, 12 mm")},
        {QStringLiteral("Projects/Boat Shed/Plan.md"), 60 * 26,
         QStringLiteral("# Plan\nClear the slipway first, then rebuild the rack along the north wall.")},
        {QStringLiteral("Reading/Sea Charts.md"), 60 * 50,
         QStringLiteral("# Sea Charts\nNotes on reading depth soundings and the symbols for wrecks.")},
        {QStringLiteral("Journal/Week 51.md"), 60 * 24 * 3,
         QStringLiteral("# Week 51\nStorm on Tuesday; the breakwater held.")},
        {QStringLiteral("Inbox.md"), 12, QStringLiteral("Call the chandlery about the winter storage rates.")},
    };
}

QString DemoObsidianVault::vaultFolder(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Vaults/Field Notes"));
}

QString DemoObsidianVault::vaultList(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".config/obsidian/obsidian.json"));
}

bool DemoObsidianVault::write(const QString& home, const QDateTime& now)
{
    const QString vault = vaultFolder(home);
    const QJsonObject entry{{QStringLiteral("path"), vault},
                            {QStringLiteral("ts"), double(now.toMSecsSinceEpoch())},
                            {QStringLiteral("open"), true}};
    const QJsonObject list{{QStringLiteral("vaults"), QJsonObject{{QStringLiteral("9f3c2a1b7e5d4c60"), entry}}}};
    bool written = writeDemoVaultFile(vaultList(home), QJsonDocument(list).toJson(QJsonDocument::Compact));
    written = writeDemoVaultFile(vault + QStringLiteral("/.obsidian/app.json"), R"({"fileSortOrder":"alphabetical"})") && written;
    written = writeDemoVaultFile(vault + QStringLiteral("/.obsidian/bookmarks.json"), R"({"items":[
  {"type":"file","ctime":1,"path":"Harbour Log.md"},
  {"type":"group","ctime":2,"title":"Boat Shed","items":[
    {"type":"file","ctime":3,"path":"Projects/Boat Shed/Plan.md"},
    {"type":"heading","ctime":4,"path":"Projects/Boat Shed/Shopping List.md","subpath":"#Shopping List","title":"Shopping"}]},
  {"type":"folder","ctime":5,"path":"Ideas"}]})") && written;
    for (const Note& note : demoNotes())
        written = writeDemoVaultFile(vault + u'/' + note.path, note.text.toUtf8(), now.addSecs(-60 * qint64(note.minutesAgo)))
            && written;
    return written;
}

} // namespace quaymark
