#include "Support/QuaymarkDebug.hpp"

#include <QCoreApplication>

namespace quaymark::QuaymarkDebug {

bool keepsPanelsOpen(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(keepPanelsOpenArgument));
}

bool keepsPanelsOpen()
{
    static const bool flag = keepsPanelsOpen(QCoreApplication::arguments());
    return flag;
}

} // namespace quaymark::QuaymarkDebug
