#include "Services/Trash/TrashCommandResultPolicy.hpp"

namespace quaymark::TrashCommandResultPolicy {

TrashCommandResult resolve(int terminationStatus, const QString& standardError)
{
    if (terminationStatus == 0)
        return TrashCommandResult::succeeded;
    qsizetype start = -1;
    const auto endsNumber = [&](qsizetype end) {
        if (start < 0)
            return false;
        bool ok = false;
        const int number = QStringView(standardError).sliced(start, end - start).toInt(&ok, 10);
        start = -1;
        return ok && number == notAuthorisedErrorNumber;
    };
    for (qsizetype i = 0; i < standardError.size(); ++i) {
        const QChar c = standardError.at(i);
        const bool part = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
        if (part && start < 0)
            start = i;
        else if (!part && endsNumber(i))
            return TrashCommandResult::finderPermissionDenied;
    }
    return endsNumber(standardError.size()) ? TrashCommandResult::finderPermissionDenied : TrashCommandResult::failed;
}

} // namespace quaymark::TrashCommandResultPolicy
