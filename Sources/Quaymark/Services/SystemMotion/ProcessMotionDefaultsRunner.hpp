#pragma once

#include "Services/SystemMotion/MotionDefaultsRunning.hpp"

#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"
#include "Platform/System/PreferenceDomains.hpp"

#include <functional>
#include <memory>

namespace quaymark {

// The motion preferences in the system's preference domains (and GNOME's animation switch, when
// given); each read, write and removal runs on the shared pool, one awaited at a time.
class ProcessMotionDefaultsRunner final : public MotionDefaultsRunning {
public:
    using RestartProcess = std::function<bool(const QString& processName)>;
    static inline const QStringList affectedProcesses{QStringLiteral("cfprefsd"), QStringLiteral("Dock"), QStringLiteral("Finder")};

    // Empty domains: every read finds nothing and every write fails. Empty restart: no process is
    // restarted. No desktop setting: the desktop's switch is left alone.
    ProcessMotionDefaultsRunner(std::shared_ptr<platform::PreferenceDomains> domains, RestartProcess restart,
                                std::shared_ptr<const platform::GnomeAnimationsSetting> desktopAnimations = {});

    bool handlesDesktopAnimations() const { return m_desktopAnimations != nullptr; }

    QCoro::Task<MotionDefaultSnapshot> read(QString domain, QString key) override;
    QCoro::Task<MotionDefaultsResult> write(QString domain, QString key, MotionDefaultValue value) override;
    QCoro::Task<void> remove(QString domain, QString key) override;
    QCoro::Task<void> restartAffectedProcesses() override;

    // The blocking steps, for worker threads.
    MotionDefaultSnapshot readSnapshot(const QString& domain, const QString& key) const;
    bool writeValue(const QString& domain, const QString& key, const MotionDefaultValue& value) const;
    void deleteValue(const QString& domain, const QString& key) const;

    static MotionDefaultsError writeError(const QString& domain, const QString& key);

private:
    static bool isDesktopAnimations(const QString& domain, const QString& key);

    std::shared_ptr<platform::PreferenceDomains> m_domains;
    RestartProcess m_restart;
    std::shared_ptr<const platform::GnomeAnimationsSetting> m_desktopAnimations;
};

} // namespace quaymark
