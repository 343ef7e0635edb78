#include "Services/WebPreviews/WebDefaultBrowser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AppBindings.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace quaymark {

namespace {
QPointer<WebDefaultBrowser> sharedBrowser;
}

WebDefaultBrowser::WebDefaultBrowser(std::shared_ptr<const platform::AppBindings> bindings, QObject* parent)
    : QObject(parent), m_bindings(std::move(bindings))
{
}

WebDefaultBrowser::~WebDefaultBrowser()
{
    if (sharedBrowser == this)
        sharedBrowser = nullptr;
}

WebDefaultBrowser* WebDefaultBrowser::shared()
{
    return sharedBrowser.data();
}

void WebDefaultBrowser::installShared(WebDefaultBrowser* browser)
{
    sharedBrowser = browser;
}

std::optional<QString> WebDefaultBrowser::read(const platform::AppBindings& bindings)
{
    const std::optional<QString> entry = bindings.defaultApplicationForContentType(handlerType);
    if (!entry || entry->isEmpty())
        return std::nullopt;
    if (const auto metadata = bindings.application(*entry); metadata && metadata->bundleIdentifier
                                                             && !metadata->bundleIdentifier->isEmpty())
        return metadata->bundleIdentifier;
    const QString name = QFileInfo(*entry).fileName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void WebDefaultBrowser::refresh()
{
    if (!m_bindings)
        return;
    const quint64 generation = ++m_generation;
    QPointer<WebDefaultBrowser> self(this);
    SerialQueue::runConcurrently([self, generation, bindings = m_bindings] {
        std::optional<QString> found = read(*bindings);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, found = std::move(found)] {
                if (!self || generation != self->m_generation)
                    return;
                ++self->m_completedReads;
                if (self->m_current == found)
                    return;
                self->m_current = found;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quaymark
