#pragma once

#include "Platform/System/FileReveal.hpp"

#include <QDBusConnection>

namespace quaymark::platform {

// The file manager's D-Bus interface: `ShowItems(uris, startupId)`.
class FileManagerReveal final : public FileReveal {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interface = QStringLiteral("org.freedesktop.FileManager1");

    explicit FileManagerReveal(QDBusConnection connection);

    void showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done) override;

private:
    QDBusConnection m_connection;
};

} // namespace quaymark::platform
