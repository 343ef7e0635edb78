#pragma once

#include "Platform/System/FileReveal.hpp"

#include <QDBusConnection>

namespace quaymark::platform {

// The file manager's D-Bus interface: `ShowItems(uris, startupId)`, and the folders of its windows
// from the `OpenWindowsWithLocations` property (a{sas}: a window's identifier, its locations) where
// the file manager has it, with the process of the name's owner.
class FileManagerReveal final : public FileReveal {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interface = QStringLiteral("org.freedesktop.FileManager1");

    explicit FileManagerReveal(QDBusConnection connection);

    static inline const QString windowsProperty = QStringLiteral("OpenWindowsWithLocations");
    // Windows and locations per window read at most; a location's text at most.
    static constexpr qsizetype maximumWindows = 64;
    static constexpr qsizetype maximumLocations = 32;
    static constexpr qsizetype maximumLocationBytes = 8192;

    void showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done) override;
    std::optional<FileManagerWindows> openWindows(Duration timeout) override;
    // The name's owner's executable (/proc/<pid>/exe); without an owner, the program of the bus's
    // activation file for the name, when the bus can start it.
    std::optional<QString> answeringProgram(Duration timeout) override;

    // The program an activation file (".service", "[D-BUS Service]" group) starts for `name`: the
    // first word of its Exec; none when the file names another service or no program.
    static std::optional<QString> activationProgram(const QByteArray& file, const QString& name);
    // Activation files read at most, and bytes of one.
    static constexpr qsizetype maximumActivationFiles = 4096;
    static constexpr qsizetype maximumActivationFileBytes = 64 * 1024;

    // The windows of the property's value: only absolute local file URLs kept, in the order given;
    // a window without one is left out. Within the bounds above.
    static QList<FileManagerWindow> windowsOf(const QMap<QString, QStringList>& value);

private:
    QDBusConnection m_connection;
};

} // namespace quaymark::platform
