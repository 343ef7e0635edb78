#pragma once

#include <QObject>
#include <QStringList>

namespace quaymark::notifier_test {

// The tray watcher as desktops run it: its list of registered items and the signal of a new one.
class FakeNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    QStringList items;
    QStringList registeredItems() const { return items; }

    void add(const QString& item)
    {
        items.append(item);
        Q_EMIT StatusNotifierItemRegistered(item);
    }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
};

} // namespace quaymark::notifier_test
