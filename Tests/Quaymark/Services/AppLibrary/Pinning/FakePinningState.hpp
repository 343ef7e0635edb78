#pragma once

#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"

namespace quaymark {

// An in-memory central state that counts its writes.
class FakePinningState final : public ApplicationDrawerPinningState {
public:
    AppSettings current;
    QSet<QUuid> uncommon;
    QList<RunningAppInfo> running;
    int settingsWrites = 0;
    int uncommonWrites = 0;
    QList<QPair<bool, QString>> keptCalls;

    FakePinningState() { current.shortcuts.clear(); }

    const AppSettings& settings() const override { return current; }
    void setSettings(AppSettings settings) override
    {
        current = std::move(settings);
        ++settingsWrites;
    }
    const QSet<QUuid>& uncommonShortcutIDs() const override { return uncommon; }
    void setUncommonShortcutIDs(QSet<QUuid> ids) override
    {
        uncommon = std::move(ids);
        ++uncommonWrites;
    }
    const QList<RunningAppInfo>& runningApps() const override { return running; }
    void setKeptInDock(bool kept, const RunningAppInfo& app) override
    {
        keptCalls.append({kept, app.id});
        for (RunningAppInfo& entry : running)
            if (entry.id == app.id)
                entry.isKeptInDock = kept;
    }
};

} // namespace quaymark
