#pragma once

#include "Platform/System/LoginItems.hpp"

namespace quaymark::platform {

// Starting the program at login through an XDG autostart entry: "quaymark.desktop" in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart).
class XdgAutostartLoginItems final : public LoginItems {
public:
    static constexpr const char* entryFileName = "quaymark.desktop";

    // An empty folder means the user's autostart folder, looked up at each call.
    explicit XdgAutostartLoginItems(QString executablePath, QString autostartFolder = {});

    LoginItemStatus status() const override;
    std::expected<void, LoginItemError> registerItem() override;
    std::expected<void, LoginItemError> unregisterItem() override;

    QString entryPath() const;
    // The entry's text; nothing for a path that no Exec line can hold (a line break).
    static std::optional<QByteArray> entryText(const QString& executablePath);

private:
    QString m_executablePath;
    QString m_autostartFolder;
};

} // namespace quaymark::platform
