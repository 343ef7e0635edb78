#pragma once

// A fake file tree for the leftover scan's stages: folders, files and links made from a table.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>

#include <unistd.h>

namespace quaymark::app_uninstall_fake_tree {

enum class Node { folder, file, link };

struct Entry {
    const char* path; // relative to the tree's root
    Node node = Node::folder;
    const char* linkTarget = ""; // for links, relative to the root unless absolute
};

class FakeTree {
public:
    FakeTree() = default;
    explicit FakeTree(std::initializer_list<Entry> entries) { add(entries); }

    QString root() const { return m_root.path(); }
    QString path(const QString& relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    void add(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries)
            add(entry);
    }

    void add(const Entry& entry)
    {
        const QString full = path(QString::fromUtf8(entry.path));
        QDir().mkpath(QFileInfo(full).path());
        switch (entry.node) {
        case Node::folder:
            QDir().mkpath(full);
            break;
        case Node::file: {
            QFile file(full);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
            break;
        }
        case Node::link: {
            const QString target = QString::fromUtf8(entry.linkTarget);
            const QString resolved = target.startsWith(QLatin1Char('/')) ? target : path(target);
            [[maybe_unused]] const int made = ::symlink(QFile::encodeName(resolved).constData(), QFile::encodeName(full).constData());
            break;
        }
        }
    }

private:
    QTemporaryDir m_root;
};

} // namespace quaymark::app_uninstall_fake_tree
