#pragma once

#include "Platform/Media/AudioActivity.hpp"
#include "Platform/ListenerTable.hpp"

#include <QObject>

#include <memory>

namespace quaymark::platform {

class MediaRemote;

// The simulated desktop's one output device: running while one of its media sessions plays.
class SimulatedAudioActivity final : public QObject, public AudioActivity {
    Q_OBJECT
public:
    static inline const QString deviceName = QStringLiteral("simulated-output");

    explicit SimulatedAudioActivity(std::shared_ptr<MediaRemote> mediaRemote);

    std::optional<QString> defaultOutputDevice() override;
    std::optional<bool> isRunningSomewhere(const QString& device) override;
    ListenerID addDefaultDeviceListener(std::function<void()> listener) override;
    ListenerID addRunningListener(const QString& device, std::function<void()> listener) override;
    void removeListener(ListenerID id) override;

private:
    std::shared_ptr<MediaRemote> m_mediaRemote;
    ListenerTable m_listeners;
};

} // namespace quaymark::platform
