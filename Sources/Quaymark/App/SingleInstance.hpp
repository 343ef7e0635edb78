#pragma once

#include "Foundation/QuaymarkFolders.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace quaymark {

// One running Quaymark per user and configuration folder. The first start holds a lock file in the
// runtime folder and listens on a local socket beside it; a later start finds the lock taken, hands its arguments to
// the first over the socket and ends. A lock or socket left behind by a first that crashed is
// taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    struct Location {
        QString lockFilePath;
        QString serverName; // a socket path, or a name Qt places in the temporary folder
    };
    // The lock and the socket in the program's runtime folder, named by its configuration folder;
    // the reason when there is no private runtime folder.
    static std::expected<Location, QString> forFolders(const QuaymarkFolders& folders);

    enum class Claim {
        primary,    // this process is the instance
        handedOver, // another process is, and has the arguments now
        noAnswer,   // another process holds the lock but takes no arguments
    };

    explicit SingleInstance(Location location, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance, or hands the arguments to the one running. Waits at most
    // `answerTimeoutMs` for a running instance that is still opening its socket.
    Claim claim(const QStringList& arguments, int answerTimeoutMs = 3000);

    bool isPrimary() const;
    // The socket is open for later starts (a primary whose socket failed runs without it).
    bool isListening() const;
    const Location& location() const { return m_location; }

    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

Q_SIGNALS:
    // A later start handed over these arguments (its program name first).
    void argumentsReceived(const QStringList& arguments);

private:
    bool becomePrimary();
    bool handOver(const QStringList& arguments);
    void accept();
    void receive(QLocalSocket* socket);

    Location m_location;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace quaymark
