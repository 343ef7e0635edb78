#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// The regular files processes hold open, read from "<root>/<pid>/fd": each descriptor's link names
// what it holds; only a path to a regular file counts. Only the processes of one user are read
// (their "status" names the effective user). Blocks on /proc: call it off the main thread.
class ProcOpenFiles {
public:
    // Processes read per call, descriptors per process and bytes of one link at most.
    static constexpr int maximumProcesses = 256;
    static constexpr int maximumDescriptorsPerProcess = 1024;
    static constexpr int maximumLinkBytes = 4096;

    // `userId`: the user whose processes count (none: this process's user).
    explicit ProcOpenFiles(QString root = QStringLiteral("/proc"), std::optional<quint32> userId = std::nullopt);

    // The paths of the regular files the processes hold open, each once, in the order found. A
    // process that ended, belongs to another user or cannot be read adds nothing.
    QStringList openFiles(const QList<qint32>& pids) const;

    // A descriptor link's text as a file path: an absolute path outside the kernel's own trees
    // (/proc, /sys, /dev) that is no deleted file (" (deleted)" at its end) and no memory file
    // ("/memfd:"); none for a socket, pipe or other pseudo name.
    static std::optional<QString> filePath(QByteArrayView linkText);

private:
    bool belongsToUser(const QString& processFolder) const;

    QString m_root;
    quint32 m_userId;
};

} // namespace quaymark::platform
