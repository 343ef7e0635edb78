#include "Persistence/QuaymarkSetting.hpp"

namespace quaymark {

namespace {
constexpr const char* kEnvironmentProperty = "quaymarkConfigurationStore";
} // namespace

void QuaymarkConfigurationStoreEnvironment::install(QObject* root, QuaymarkConfigurationStore* store)
{
    root->setProperty(kEnvironmentProperty, QVariant::fromValue(QPointer<QObject>(store)));
}

QuaymarkConfigurationStore* QuaymarkConfigurationStoreEnvironment::find(const QObject* object)
{
    for (; object; object = object->parent()) {
        const QVariant value = object->property(kEnvironmentProperty);
        if (value.isValid())
            return qobject_cast<QuaymarkConfigurationStore*>(value.value<QPointer<QObject>>().data());
    }
    return nullptr;
}

} // namespace quaymark
