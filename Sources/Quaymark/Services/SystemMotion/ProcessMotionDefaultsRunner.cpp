#include "Services/SystemMotion/ProcessMotionDefaultsRunner.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Services/SystemMotion/MotionWorkerStep.hpp"

namespace quaymark {

ProcessMotionDefaultsRunner::ProcessMotionDefaultsRunner(std::shared_ptr<platform::PreferenceDomains> domains, RestartProcess restart,
                                                         std::shared_ptr<const platform::GnomeAnimationsSetting> desktopAnimations)
    : m_domains(std::move(domains)), m_restart(std::move(restart)), m_desktopAnimations(std::move(desktopAnimations))
{
}

bool ProcessMotionDefaultsRunner::isDesktopAnimations(const QString& domain, const QString& key)
{
    const MotionDefaultSetting& desktop = SystemMotionDefaultSettings::desktopAnimationsSetting();
    return domain == desktop.domain && key == desktop.key;
}

MotionDefaultsError ProcessMotionDefaultsRunner::writeError(const QString& domain, const QString& key)
{
    return {QuaymarkL10n::format(QStringLiteral("motion.error.writePreference"), QStringLiteral("Couldn’t update system preference: %@/%@"),
                                 domain, key)};
}

MotionDefaultSnapshot ProcessMotionDefaultsRunner::readSnapshot(const QString& domain, const QString& key) const
{
    MotionDefaultSnapshot snapshot{domain, key, false, std::nullopt, std::nullopt};
    std::optional<platform::PreferenceValue> value;
    if (isDesktopAnimations(domain, key)) {
        if (m_desktopAnimations)
            if (const std::optional<bool> enabled = m_desktopAnimations->read())
                value = platform::PreferenceValue::boolean(*enabled);
    } else if (m_domains) {
        if (const std::optional<platform::PreferenceDictionary> stored = m_domains->persistentDomain(domain); stored && stored->contains(key))
            value = stored->value(key);
    }
    if (value) {
        const MotionDefaultText text = MotionDefaultText::of(*value);
        snapshot.existed = true;
        snapshot.rawValue = text.rawValue;
        snapshot.typeName = text.typeName;
    }
    return snapshot;
}

bool ProcessMotionDefaultsRunner::writeValue(const QString& domain, const QString& key, const MotionDefaultValue& value) const
{
    if (isDesktopAnimations(domain, key)) {
        // Only where the desktop has the switch; elsewhere there is nothing to write.
        if (!m_desktopAnimations || !m_desktopAnimations->read())
            return true;
        const bool* enabled = std::get_if<bool>(&value.payload);
        return enabled && m_desktopAnimations->write(*enabled);
    }
    if (!m_domains)
        return false;
    platform::PreferenceDictionary values = m_domains->persistentDomain(domain).value_or(platform::PreferenceDictionary());
    values.insert(key, value.preferenceValue());
    if (!m_domains->setPersistentDomain(domain, values))
        return false;
    return m_domains->synchronize();
}

void ProcessMotionDefaultsRunner::deleteValue(const QString& domain, const QString& key) const
{
    if (isDesktopAnimations(domain, key)) {
        if (m_desktopAnimations && m_desktopAnimations->read())
            m_desktopAnimations->reset();
        return;
    }
    if (!m_domains)
        return;
    platform::PreferenceDictionary values = m_domains->persistentDomain(domain).value_or(platform::PreferenceDictionary());
    values.remove(key);
    m_domains->setPersistentDomain(domain, values);
    m_domains->synchronize();
}

// The steps run on copies of the runner, which hold only shared state.
QCoro::Task<MotionDefaultSnapshot> ProcessMotionDefaultsRunner::read(QString domain, QString key)
{
    MotionWorkerStep<MotionDefaultSnapshot> step(
        [self = std::make_shared<const ProcessMotionDefaultsRunner>(*this), domain, key] { return self->readSnapshot(domain, key); });
    co_return co_await step;
}

QCoro::Task<MotionDefaultsResult> ProcessMotionDefaultsRunner::write(QString domain, QString key, MotionDefaultValue value)
{
    MotionWorkerStep<bool> step([self = std::make_shared<const ProcessMotionDefaultsRunner>(*this), domain, key, value] {
        return self->writeValue(domain, key, value);
    });
    const bool written = co_await step;
    if (!written)
        co_return std::unexpected(writeError(domain, key));
    co_return MotionDefaultsResult();
}

QCoro::Task<void> ProcessMotionDefaultsRunner::remove(QString domain, QString key)
{
    MotionWorkerStep<bool> step([self = std::make_shared<const ProcessMotionDefaultsRunner>(*this), domain, key] {
        self->deleteValue(domain, key);
        return true;
    });
    co_await step;
}

QCoro::Task<void> ProcessMotionDefaultsRunner::restartAffectedProcesses()
{
    // The simulated system's processes change on the main thread, one after the other.
    if (!m_restart)
        co_return;
    for (const QString& name : affectedProcesses)
        m_restart(name);
    co_return;
}

} // namespace quaymark
