#pragma once

#include "Platform/Accessibility/StatusLabels.hpp"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <mutex>

class QDBusMessage;

namespace quaymark::platform {

// The badge counts applications announce on the session bus (the launcher entry's "Update"
// signal: the application's URI, "count" and "count-visible"), kept per desktop entry as the
// user's desktop's status labels: an application's label is its count while the count shows and
// is above zero. Every update that changes a label is announced. At most `maximumApplications`
// are kept; a new one past that is refused until the program restarts. Labels are read from any
// thread; the signal is taken on the thread that made the source (the main one).
class LauncherEntryBadges final : public QObject, public StatusLabels {
    Q_OBJECT
public:
    static inline const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static constexpr qsizetype maximumApplications = 512;

    explicit LauncherEntryBadges(QDBusConnection bus, QObject* parent = nullptr);
    ~LauncherEntryBadges() override;

    bool isAvailable() const override { return m_listening; }
    // Labels are kept by application, not by process.
    std::expected<std::optional<QString>, StatusLabelError> statusLabel(qint32 pid) const override;
    std::expected<std::optional<QString>, StatusLabelError> applicationStatusLabel(qint32 pid,
                                                                                 const QString& identifier) const override;
    bool announcesChanges() const override { return m_listening; }
    void setChangeHandler(std::function<void()> handler) override;

    // The count shown for a desktop entry's id (less ".desktop"); none without a shown count.
    std::optional<qint64> shownCount(const QString& identifier) const;

private Q_SLOTS:
    void receive(const QDBusMessage& message);

private:
    struct Badge {
        qint64 count = 0;
        bool countVisible = false; // shown only once an application says so
    };

    QDBusConnection m_bus;
    bool m_listening = false;
    mutable std::mutex m_mutex;
    QHash<QString, Badge> m_badges;
    std::function<void()> m_changed;
};

} // namespace quaymark::platform
