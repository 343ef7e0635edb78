#include "Services/Finder/Operations/FinderDrawerRecentMoveTargets.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

namespace quaymark {

FinderDrawerRecentMoveTargets::FinderDrawerRecentMoveTargets(QuaymarkRuntimeStore* store)
    : m_store(store)
{
}

QList<QUrl> FinderDrawerRecentMoveTargets::urls() const
{
    if (!m_store)
        return decode(m_ownText);
    const std::optional<QByteArray> bytes = m_store->data(key);
    return bytes ? decode(QString::fromUtf8(*bytes)) : QList<QUrl>{};
}

void FinderDrawerRecentMoveTargets::setURLs(const QList<QUrl>& urls)
{
    const QString text = encode(urls);
    if (m_store)
        m_store->setData(text.toUtf8(), key);
    else
        m_ownText = text;
}

void FinderDrawerRecentMoveTargets::remember(const QUrl& folder)
{
    setURLs(remembered(urls(), folder));
}

} // namespace quaymark
