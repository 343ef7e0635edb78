#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Views/Volumes/VolumeCardMaker.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace quaymark::volumeviews {

// A card that remembers what it was made for; it takes the stack hover target as its child, as
// the real card lays it over its stack mark.
class RecordingVolumeCard final : public QWidget {
public:
    RecordingVolumeCard(const MountedVolumeInfo& volume, double width, QWidget* target, QWidget* parent)
        : QWidget(parent)
        , volume(volume)
        , width(width)
        , target(target)
    {
        if (target) {
            target->setParent(this);
            target->setGeometry(int(width) - 30, 0, 24, 20);
            target->show();
        }
    }
    MountedVolumeInfo volume;
    double width;
    QWidget* target;
    int updates = 0;
};

inline VolumeCardMaker recordingCards()
{
    VolumeCardMaker maker;
    maker.make = [](const MountedVolumeInfo& volume, double width, QWidget* target, QWidget* parent) -> QWidget* {
        return new RecordingVolumeCard(volume, width, target, parent);
    };
    maker.update = [](QWidget* card, const MountedVolumeInfo& volume) {
        auto* recording = static_cast<RecordingVolumeCard*>(card);
        recording->volume = volume;
        ++recording->updates;
    };
    return maker;
}

inline RecordingVolumeCard* recorded(QWidget* card)
{
    return dynamic_cast<RecordingVolumeCard*>(card);
}

inline MountedVolumeInfo volume(const QString& id, bool mounted)
{
    MountedVolumeInfo v;
    v.id = id;
    v.name = id.toUpper();
    if (mounted)
        v.mountURL = QUrl::fromLocalFile(QStringLiteral("/media/user/") + id);
    return v;
}

// The central state on the demo desktop, its volumes set by the test.
class VolumeViewsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        desktop->setScheduler(&scheduler);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, runtime.get());
        env.configuration = configuration.get();
        env.runtime = runtime.get();
        env.notifications = &notifications;
        env.homeDirectory = dir.path();
        env.trashDirectory = dir.filePath(QStringLiteral("Trash/files"));
        state = std::make_unique<AppState>(std::move(env));
    }

    void setShowsRunningApps(bool shows)
    {
        AppSettings settings = state->settings();
        settings.showRunningApps = shows;
        state->setSettings(settings);
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    NotificationCenter notifications;
    std::unique_ptr<AppState> state;
};

} // namespace quaymark::volumeviews
