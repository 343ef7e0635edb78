#include "Views/Permissions/PermissionNoticeView.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

PermissionNoticeView::PermissionNoticeView(QWidget* parent)
    : PanelNoticeCard(QStringLiteral("lock.fill"), parent)
{
    setObjectName(QStringLiteral("permissionNotice"));
}

QString PermissionNoticeView::displayName(const QuaymarkPermission& permission)
{
    using Kind = QuaymarkPermission::Kind;
    switch (permission.kind) {
    case Kind::accessibility:
        return QuaymarkL10n::string(QStringLiteral("permission.name.accessibility"), QStringLiteral("Accessibility"));
    case Kind::fullDiskAccess:
        return QuaymarkL10n::string(QStringLiteral("permission.name.fullDiskAccess"), QStringLiteral("Full Disk Access"));
    case Kind::automation:
        return QuaymarkL10n::format(QStringLiteral("permission.name.automation"), QStringLiteral("Automation of %@"),
                                    permission.targetApplicationName);
    case Kind::browserJavaScript:
        return QuaymarkL10n::format(QStringLiteral("permission.name.browserJavaScript"),
                                    QStringLiteral("JavaScript from Apple Events in %@"), permission.targetApplicationName);
    case Kind::appBackgroundActivity:
        return QuaymarkL10n::string(QStringLiteral("permission.name.appBackgroundActivity"), QStringLiteral("Background Uninstall Service"));
    case Kind::screenRecording:
        return QuaymarkL10n::string(QStringLiteral("permission.name.screenRecording"), QStringLiteral("Screen Recording"));
    }
    return {};
}

QString PermissionNoticeView::messageText(const QString& featureName, const QList<QuaymarkPermission>& missing)
{
    QStringList names;
    for (const QuaymarkPermission& permission : missing)
        names.append(displayName(permission));
    QString joined = names.value(0);
    for (qsizetype i = 1; i < names.size(); ++i)
        joined = QuaymarkL10n::format(QStringLiteral("permission.notice.and"), QStringLiteral("%@ and %@"), joined, names.at(i));
    return QuaymarkL10n::format(QStringLiteral("permission.notice.message"), QStringLiteral("%@ needs %@."), featureName, joined);
}

void PermissionNoticeView::present(const QString& featureName, const QList<QuaymarkPermission>& missing)
{
    presentMessage(QuaymarkL10n::string(QStringLiteral("permission.notice.title"), QStringLiteral("Permission Needed")),
                   messageText(featureName, missing));
}

} // namespace quaymark
