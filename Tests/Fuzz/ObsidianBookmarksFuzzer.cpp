// libFuzzer target of a vault's "bookmarks.json": its items turned into entries over a small vault,
// which no bookmark may leave.

#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

const QTemporaryDir& fuzzVault()
{
    static QTemporaryDir* dir = [] {
        auto* made = new QTemporaryDir;
        QDir root(made->path());
        root.mkpath(QStringLiteral("vault/Notes/Deep"));
        root.mkpath(QStringLiteral("outside"));
        for (const char* name : {"vault/a.md", "vault/Notes/b.md", "vault/Notes/Deep/c.canvas", "outside/secret.md"}) {
            QFile file(root.filePath(QString::fromLatin1(name)));
            (void)file.open(QIODevice::WriteOnly);
        }
        (void)QFile::link(root.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("vault/link")));
        return made;
    }();
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonArray items = ObsidianVaultFiles::bookmarkItems(bytes);
    const QString vault = fuzzVault().filePath(QStringLiteral("vault"));
    ObsidianVaultTree tree(vault, NotionSidebarSource{1, std::nullopt, QStringLiteral("obsidian"), vault},
                           QStringLiteral("alphabetical"));
    QList<NotionSidebarEntry> entries;
    tree.appendBookmarks(items, QString(), {}, entries);
    if (entries.size() > ObsidianVaultTree::maximumEntries)
        __builtin_trap();
    for (const NotionSidebarEntry& entry : entries) {
        if (entry.ancestors.size() > ObsidianVaultTree::maximumAncestors)
            __builtin_trap();
        if (entry.filePath && !entry.filePath->startsWith(vault + u'/'))
            __builtin_trap();
        if (entry.filePath && entry.filePath->contains(QLatin1String("secret")))
            __builtin_trap();
    }
    return 0;
}
