#pragma once

// An X server that speaks just enough of the protocol for one client library to connect, ask for
// XInput, its version and its devices, and select events, on a display number of its own (its lock
// file and abstract socket, which the client library tries first). It answers with bytes the test gives it and sends the events the test
// writes, as a server with devices Xvfb cannot make would. Every request is kept for the test.
#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quaymark::testing {

class ScriptedXServer {
public:
    struct Script {
        quint8 inputOpcode = 131; // XInput's major opcode
        quint16 inputMajor = 2;
        quint16 inputMinor = 4;
        QByteArray deviceReply; // an XIQueryDevice reply (its sequence number is set when sent)
    };
    static constexpr quint32 rootWindow = 0x1e5;

    explicit ScriptedXServer(Script script);
    ~ScriptedXServer();
    ScriptedXServer(const ScriptedXServer&) = delete;
    ScriptedXServer& operator=(const ScriptedXServer&) = delete;

    // The display's name (":N"); empty when it could not listen.
    QByteArray display() const { return m_path; }
    // Writes an event to the newest client still connected, with the sequence number of the last
    // request it sent; false without one.
    bool sendEvent(QByteArray wire);
    // The requests of an extension (or core opcode) seen so far, whole, in order; minor -1: all.
    QList<QByteArray> requests(quint8 major, int minor = -1) const;
    int connectionsAccepted() const { return m_accepted.load(); }

private:
    struct Client {
        int fd = -1;
        quint16 sequence = 0;
        bool open = true;
        std::mutex writing;
        std::thread thread;
    };

    void acceptLoop();
    void serve(Client& client);
    bool answer(Client& client, const QByteArray& request);
    static bool writeAll(Client& client, const QByteArray& bytes);
    QByteArray setupReply() const;

    Script m_script;
    QByteArray m_lockFile; // the display's lock file
    QByteArray m_path;
    int m_listener = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Client>> m_clients;
    QList<QByteArray> m_requests;
    std::thread m_acceptor;
};

} // namespace quaymark::testing
