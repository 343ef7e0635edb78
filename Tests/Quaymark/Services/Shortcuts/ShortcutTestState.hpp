#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"

#include <QUuid>

// The shortcut list and the uncommon set as the central state keeps them: every change is
// counted and, with a configuration store, saved into it the way the central state saves.
class ShortcutTestState final : public quaymark::ApplicationDrawerPinningState {
public:
    explicit ShortcutTestState(quaymark::QuaymarkConfigurationStore* store = nullptr) : m_store(store)
    {
        if (m_store) {
            m_settings = m_store->withConfiguration([](const quaymark::QuaymarkConfiguration& c) { return c.appSettings; });
            m_uncommon = m_store->withConfiguration([](const quaymark::QuaymarkConfiguration& c) { return c.uncommonShortcutIDs; });
        }
    }

    const quaymark::AppSettings& settings() const override { return m_settings; }
    void setSettings(quaymark::AppSettings settings) override
    {
        m_settings = std::move(settings);
        ++settingsWrites;
        if (m_store)
            m_store->updateConfiguration([&](quaymark::QuaymarkConfiguration& c) { c.appSettings = m_settings; });
    }
    const QSet<QUuid>& uncommonShortcutIDs() const override { return m_uncommon; }
    void setUncommonShortcutIDs(QSet<QUuid> ids) override
    {
        m_uncommon = std::move(ids);
        ++uncommonWrites;
        if (m_store)
            m_store->updateConfiguration([&](quaymark::QuaymarkConfiguration& c) { c.uncommonShortcutIDs = m_uncommon; });
    }
    const QList<quaymark::RunningAppInfo>& runningApps() const override { return m_apps; }
    void setKeptInDock(bool, const quaymark::RunningAppInfo&) override {}

    quaymark::AppSettings m_settings;
    QSet<QUuid> m_uncommon;
    QList<quaymark::RunningAppInfo> m_apps;
    int settingsWrites = 0;
    int uncommonWrites = 0;

private:
    quaymark::QuaymarkConfigurationStore* m_store = nullptr;
};

// A plain shortcut named by a letter, with a fixed id of its own.
inline quaymark::ShortcutItem letterShortcut(char letter, const QString& value = {})
{
    quaymark::ShortcutItem item;
    item.id = QUuid::createUuidV5(QUuid(), QString(QLatin1Char(letter)));
    item.title = QString(QLatin1Char(letter));
    item.value = value.isEmpty() ? QStringLiteral("https://%1.example").arg(QLatin1Char(letter)) : value;
    return item;
}
