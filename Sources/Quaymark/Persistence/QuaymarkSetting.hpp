#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quaymark {

// A configuration store handed down a widget tree: settings of widgets below `root` read and
// write it instead of their own store.
class QuaymarkConfigurationStoreEnvironment {
public:
    static void install(QObject* root, QuaymarkConfigurationStore* store);
    // The store installed on the object or its nearest ancestor; null when none is.
    static QuaymarkConfigurationStore* find(const QObject* object);
};

// One setting as a widget declares it: a key and a default. Runtime-only keys live in the runtime
// store, every other key in a configuration store (the widget tree's, else the setting's own,
// else the shared one). Reads never fail: an absent or undecodable value gives the default.
template <class T>
class QuaymarkSetting {
public:
    QuaymarkSetting(QString key, T defaultValue, QuaymarkConfigurationStore* store = nullptr,
                    QuaymarkRuntimeStore* runtimeStore = nullptr)
        : m_key(std::move(key))
        , m_default(std::move(defaultValue))
        , m_store(store)
        , m_runtimeStore(runtimeStore)
    {
    }

    const QString& key() const { return m_key; }
    const T& defaultValue() const { return m_default; }
    bool isRuntimeOnly() const { return quaymarkRuntimeOnlyKeys().contains(m_key); }

    // The widget whose tree may carry a configuration store of its own.
    void setOwner(const QObject* owner) { m_owner = const_cast<QObject*>(owner); }

    T value() const
    {
        if (isRuntimeOnly())
            return runtimeStore().value(m_key, m_default);
        return configurationStore().value(m_key, m_default);
    }
    operator T() const { return value(); }

    // A value equal to the stored one changes, announces and writes nothing.
    void setValue(const T& value) const
    {
        if (isRuntimeOnly())
            runtimeStore().set(value, m_key);
        else
            configurationStore().set(value, m_key);
    }
    const QuaymarkSetting& operator=(const T& value) const
    {
        setValue(value);
        return *this;
    }

    // Calls `changed` on the receiver's thread after every accepted change of the store that holds
    // this setting, as long as the receiver lives.
    QMetaObject::Connection observe(QObject* receiver, std::function<void()> changed) const
    {
        if (isRuntimeOnly())
            return QObject::connect(&runtimeStore(), &QuaymarkRuntimeStore::changed, receiver, std::move(changed));
        return QObject::connect(&configurationStore(), &QuaymarkConfigurationStore::changed, receiver,
                                std::move(changed));
    }

    QuaymarkConfigurationStore& configurationStore() const
    {
        if (QuaymarkConfigurationStore* environment = QuaymarkConfigurationStoreEnvironment::find(m_owner))
            return *environment;
        return m_store ? *m_store : QuaymarkConfigurationStore::shared();
    }
    QuaymarkRuntimeStore& runtimeStore() const
    {
        return m_runtimeStore ? *m_runtimeStore : QuaymarkRuntimeStore::shared();
    }

private:
    QString m_key;
    T m_default;
    QPointer<QuaymarkConfigurationStore> m_store;
    QPointer<QuaymarkRuntimeStore> m_runtimeStore;
    QPointer<QObject> m_owner;
};

} // namespace quaymark
