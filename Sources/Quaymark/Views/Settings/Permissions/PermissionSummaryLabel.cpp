#include "Views/Settings/Permissions/PermissionSummaryLabel.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QDesktopServices>
#include <QEvent>

namespace quaymark {

PermissionSummaryLabel::PermissionSummaryLabel(SettingsView& view, QString detailsID, const QString& title,
                                               const QString& summary, QWidget* parent)
    : QLabel(parent), m_view(view), m_detailsID(std::move(detailsID)), m_summary(summary)
{
    setObjectName(QStringLiteral("permissionSummary"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setFont(QuaymarkFont::system(12.5, QFont::Normal));
    setText(richText(m_summary));
    quaymarkTip(this, QuaymarkL10n::format(QStringLiteral("permission.details.help"), QStringLiteral("View details about %@"),
                                           title));
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) { openLink(QUrl(link)); });
}

bool PermissionSummaryLabel::openLink(const QUrl& link)
{
    if (link.scheme() == detailsScheme) {
        const QString id = m_detailsID;
        m_view.updateLocal([id](SettingsViewLocalState& local) { local.selectedPermissionDetails = id; });
        return true;
    }
    QDesktopServices::openUrl(link);
    return false;
}

QString PermissionSummaryLabel::richText(const QString& summary)
{
    const QString secondary = QuaymarkThemeColors::secondaryText().resolve().name(QColor::HexArgb);
    const QString link = QuaymarkThemeColors::accentLink().resolve().name(QColor::HexArgb);
    const QString details = QuaymarkL10n::string(QStringLiteral("common.details"), QStringLiteral("Details"));
    return QStringLiteral("<span style=\"color:%1\">%2</span> <a href=\"%3\" style=\"color:%4; text-decoration:none\">%5</a>")
        .arg(secondary, summary.toHtmlEscaped(), detailsLink, link, details.toHtmlEscaped());
}

QSize PermissionSummaryLabel::sizeHint() const
{
    constexpr int wide = 600;
    return {wide, heightForWidth(wide)};
}

void PermissionSummaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        const QString text = richText(m_summary);
        if (text != this->text())
            setText(text);
    }
}

} // namespace quaymark
