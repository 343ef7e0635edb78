#pragma once

// A fake tree for the leftover scan's later stages, made from a table. Paths are written as
// "home/..." (the user's home), "root/..." (the system root) or "xdg/..." and "apps/..." (beside them).

#include "AppUninstallFakeTree.hpp"

#include <initializer_list>

namespace quaymark::app_uninstall_fake_tree {

enum class Node { folder, file, link };

struct Entry {
    const char* path;
    Node node = Node::folder;
    const char* linkTarget = ""; // written like path, or absolute
};

class FakeTree {
public:
    explicit FakeTree(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries) {
            const QString full = path(QString::fromUtf8(entry.path));
            const QString target = QString::fromUtf8(entry.linkTarget);
            switch (entry.node) {
            case Node::folder:
                AppUninstallFakeTree::folder(full);
                break;
            case Node::file:
                AppUninstallFakeTree::file(full);
                break;
            case Node::link:
                AppUninstallFakeTree::link(target.startsWith(QLatin1Char('/')) ? target : path(target), full);
                break;
            }
        }
    }

    const AppUninstallRoots& roots() const { return m_tree.roots; }

    QString path(const QString& written) const
    {
        if (written == QLatin1String("home") || written.startsWith(QLatin1String("home/")))
            return m_tree.roots.home + written.mid(4);
        if (written == QLatin1String("root") || written.startsWith(QLatin1String("root/")))
            return m_tree.root() + written.mid(4);
        return m_tree.root() + QLatin1Char('/') + written;
    }

    // The written form of a path in the tree.
    QString written(const QString& path) const
    {
        const QString home = m_tree.roots.home + QLatin1Char('/');
        if (path.startsWith(home))
            return QLatin1String("home/") + path.mid(home.size());
        const QString root = m_tree.root() + QLatin1Char('/');
        if (!path.startsWith(root))
            return path;
        const QString rest = path.mid(root.size());
        if (rest.startsWith(QLatin1String("xdg/")) || rest.startsWith(QLatin1String("apps/")))
            return rest;
        return QLatin1String("root/") + rest;
    }

private:
    AppUninstallFakeTree m_tree;
};

} // namespace quaymark::app_uninstall_fake_tree
