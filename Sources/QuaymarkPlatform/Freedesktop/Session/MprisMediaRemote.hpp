#pragma once

#include "Platform/Media/MediaRemote.hpp"

#include <QDBusConnection>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quaymark::platform {

// The media players on a D-Bus session bus (MPRIS), beside an optional other remote: a bundle
// identifier names the player whose DesktopEntry (or bus-name suffix) it equals, ignoring case;
// sessions and commands of any other bundle go to the other remote. Every bus call waits at
// most callTimeout. Any thread.
class MprisMediaRemote final : public MediaRemote {
    Q_OBJECT
public:
    static constexpr int callTimeoutMilliseconds = 1000;
    static constexpr double skipStepSeconds = 10;

    MprisMediaRemote(QDBusConnection bus, std::shared_ptr<MediaRemote> beside = {});
    ~MprisMediaRemote() override;

    QList<MediaSession> sessions() const override;
    bool send(const QString& bundleIdentifier, MediaSessionCommand command) override;
    bool seek(const QString& bundleIdentifier, double seconds) override;
    bool setMode(const QString& bundleIdentifier, MediaSessionMode mode) override;
    // Listening on its bus (or without one), with a remote beside it that announces its own.
    bool announcesChanges() const override;

    // The bus name of the player of a bundle identifier, if one is on the bus.
    std::optional<QString> playerService(const QString& bundleIdentifier) const;

private Q_SLOTS:
    void busChanged();

private:
    struct Player {
        QString service;
        QString bundleIdentifier;
        qint64 processID = 0;
    };
    QList<Player> players() const;
    std::optional<QVariantMap> playerProperties(const QString& service) const;
    // The process of a bus name's connection as the bus tells it; 0 when it does not.
    qint64 processOf(const QString& service) const;
    bool call(const QString& service, const QString& method, const QVariantList& arguments = {}) const;
    bool setProperty(const QString& service, const QString& name, const QVariant& value) const;

    QDBusConnection m_bus;
    std::shared_ptr<MediaRemote> m_beside;
    bool m_listens = false; // both signals are matched on the bus
};

} // namespace quaymark::platform
