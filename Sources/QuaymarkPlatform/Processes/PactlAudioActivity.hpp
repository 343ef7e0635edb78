#pragma once

#include "Platform/Media/AudioActivity.hpp"
#include "Platform/ListenerTable.hpp"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace quaymark::platform {

// The PulseAudio (or PipeWire) sound server through its command-line client: reads run
// `pactl get-default-sink` and `pactl list short sinks`; a long-running `pactl subscribe`
// child announces changes. Made on the main thread, which receives the child's output.
class PactlAudioActivity final : public QObject, public AudioActivity {
    Q_OBJECT
public:
    // The client's path; none when it is not installed.
    static std::optional<QString> findClient();
    // Whether a sound server listens for the client: the server PULSE_SERVER names, else a socket
    // at the runtime folder's "pulse/native" (PipeWire's too). Without one the client finds
    // nothing and makes that folder itself.
    static bool serverListens(const QByteArray& pulseServer, const QByteArray& runtimeDirectory);
    // Installed, and a server listens (this process's environment); else none.
    static std::shared_ptr<PactlAudioActivity> ifInstalled();

    explicit PactlAudioActivity(QString clientPath);
    ~PactlAudioActivity() override;

    std::optional<QString> defaultOutputDevice() override;
    std::optional<bool> isRunningSomewhere(const QString& device) override;
    ListenerID addDefaultDeviceListener(std::function<void()> listener) override;
    ListenerID addRunningListener(const QString& device, std::function<void()> listener) override;
    void removeListener(ListenerID id) override;

    // The output forms of the client. Pure.
    static std::optional<QString> parseDefaultSink(const QByteArray& output);
    // The state word of the named sink in `list short sinks` ("RUNNING", "IDLE", "SUSPENDED").
    static std::optional<QString> parseSinkState(const QByteArray& output, const QString& sink);
    enum class Event { none, sinkChanged, serverChanged };
    static Event parseEvent(const QByteArray& line);

private:
    std::optional<QByteArray> runClient(const QStringList& arguments) const;
    void ensureSubscribed();
    void readEvents();

    QString m_clientPath;
    ListenerTable m_listeners;
    QProcess* m_subscription = nullptr;
    QByteArray m_pending;
};

} // namespace quaymark::platform
