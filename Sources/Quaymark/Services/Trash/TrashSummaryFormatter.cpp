#include "Services/Trash/TrashSummaryFormatter.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Formatting.hpp"

namespace quaymark::TrashSummaryFormatter {

QString text(const TrashInfo& info, bool isUnavailable, bool includesEmptySize)
{
    if (isUnavailable)
        return QuaymarkL10n::string(QStringLiteral("trash.summary.permissionRequired"), QStringLiteral("Allow Access for Details"));
    if (info.itemCount > 0 || includesEmptySize) {
        return QuaymarkL10n::format(QStringLiteral("trash.summary.itemsAndSize"), QStringLiteral("%d Items · %@"), info.itemCount,
                                    Formatting::byteCount(info.totalBytes));
    }
    return QuaymarkL10n::format(QStringLiteral("trash.summary.items"), QStringLiteral("%d Items"), 0);
}

} // namespace quaymark::TrashSummaryFormatter
