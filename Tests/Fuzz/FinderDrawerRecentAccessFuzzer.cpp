// libFuzzer target of the Finder drawer's stored recent locations and their suppression (JSON
// texts a hand-edited or imported runtime store may hold): decoded, written back and decoded again,
// and a visit recorded over them.

#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::FinderDrawerRecentAccessStore;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entries = FinderDrawerRecentAccessStore::entries(text);
    const QString written = FinderDrawerRecentAccessStore::text(entries);
    if (!written.isEmpty() && FinderDrawerRecentAccessStore::entries(written).size() != entries.size())
        __builtin_trap();
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const auto remembered =
        FinderDrawerRecentAccessStore::remembering(QUrl::fromLocalFile(QStringLiteral("/tmp/visit")), entries, now);
    if (remembered.size() > FinderDrawerRecentAccessStore::kMaximumEntries)
        __builtin_trap();
    const auto suppression = FinderDrawerRecentAccessStore::suppression(text);
    (void)FinderDrawerRecentAccessStore::text(suppression);
    (void)FinderDrawerRecentAccessStore::shouldAutoRestore(entries, suppression, now);
    return 0;
}
