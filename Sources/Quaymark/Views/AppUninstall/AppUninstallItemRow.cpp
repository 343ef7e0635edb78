#include "Views/AppUninstall/AppUninstallItemRow.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Views/AppUninstall/AppUninstallSelectionBox.hpp"
#include "Views/Finder/FileList/FinderDrawerMimeTypeIcon.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QString uninstallRowColorCss(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLabel* uninstallRowLabel(double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(QuaymarkFont::system(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(uninstallRowColorCss(color)));
    return label;
}

// A path may wrap after any of its slashes.
QString uninstallWrappablePath(const QString& path)
{
    QString text = path.toHtmlEscaped();
    text.replace(u'/', QStringLiteral("/&#8203;"));
    return text;
}

QPixmap uninstallItemIcon(const QString& path, qreal ratio)
{
    const QFileInfo info(path);
    const QIcon icon = FinderDrawerMimeTypeIcon::iconForName(info.fileName(), info.isDir() && !info.isSymLink());
    if (!icon.isNull())
        return icon.pixmap(QSize(AppUninstallItemRow::iconSide, AppUninstallItemRow::iconSide), ratio);
    const QPixmap symbol = QuaymarkIcons::pixmap(info.isDir() ? QStringLiteral("folder") : QStringLiteral("doc"),
                                                 AppUninstallItemRow::iconSide, QuaymarkThemeColors::secondaryText().resolve(), ratio);
    return symbol.isNull() ? QuaymarkIcons::placeholder(AppUninstallItemRow::iconSide, Qt::transparent, ratio) : symbol;
}

} // namespace

QColor AppUninstallItemRow::riskColor(AppUninstallRisk risk)
{
    return risk == AppUninstallRisk::possible ? QColor(255, 149, 0) : QColor(52, 199, 89);
}

double AppUninstallItemRow::riskFillOpacity(AppUninstallRisk risk)
{
    return risk == AppUninstallRisk::possible ? 0.18 : 0.16;
}

AppUninstallItemRow::AppUninstallItemRow(Fields fields, QWidget* parent) : QWidget(parent), m_fields(std::move(fields))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding + 1);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_checkBox = new AppUninstallSelectionButton(this);
    connect(m_checkBox, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onToggle)
            m_fields.onToggle();
    });
    row->addWidget(m_checkBox, 0, Qt::AlignTop);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSide, iconSide);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    row->addLayout(column, 1);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    m_name = new ElidedLabel(QString(), this);
    m_name->setFont(QuaymarkFont::system(AppUninstallTextStyle::body, QFont::Medium));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(uninstallRowColorCss(QuaymarkThemeColors::primaryText().resolve())));
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    title->addWidget(m_name, 0);
    m_badge = new QLabel(this);
    m_badge->setFont(QuaymarkFont::system(AppUninstallTextStyle::caption, QFont::DemiBold));
    title->addWidget(m_badge, 0);
    title->addStretch(1);
    m_size = uninstallRowLabel(AppUninstallTextStyle::caption, QFont::Normal, QuaymarkThemeColors::secondaryText().resolve(), this);
    title->addWidget(m_size, 0);
    column->addLayout(title);

    m_reason = uninstallRowLabel(AppUninstallTextStyle::caption, QFont::Normal, QuaymarkThemeColors::secondaryText().resolve(), this);
    m_reason->setWordWrap(true);
    column->addWidget(m_reason);

    m_failureRow = new QWidget(this);
    auto* failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    auto* warning = new QLabel(m_failureRow);
    warning->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16, Qt::red, devicePixelRatioF()));
    failure->addWidget(warning, 0, Qt::AlignTop);
    m_failure = uninstallRowLabel(AppUninstallTextStyle::caption, QFont::Normal, Qt::red, m_failureRow);
    m_failure->setWordWrap(true);
    failure->addWidget(m_failure, 1);
    column->addWidget(m_failureRow);

    auto* pathLine = new QHBoxLayout;
    pathLine->setSpacing(6);
    m_path = uninstallRowLabel(AppUninstallTextStyle::caption2, QFont::Normal, QuaymarkThemeColors::tertiaryText().resolve(), this);
    m_path->setTextFormat(Qt::RichText);
    m_path->setWordWrap(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setMaximumHeight(m_path->fontMetrics().lineSpacing() * 2);
    pathLine->addWidget(m_path, 1, Qt::AlignTop);
    m_reveal = new QToolButton(this);
    m_reveal->setAutoRaise(true);
    m_reveal->setFocusPolicy(Qt::NoFocus);
    m_reveal->setIcon(QuaymarkIcons::icon(QStringLiteral("magnifyingglass"), 16, QuaymarkThemeColors::secondaryText().resolve()));
    m_reveal->setIconSize(QSize(16, 16));
    m_reveal->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    quaymarkTip(m_reveal, QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")));
    connect(m_reveal, &QToolButton::clicked, this, [this] {
        if (m_fields.onReveal)
            m_fields.onReveal();
    });
    pathLine->addWidget(m_reveal, 0, Qt::AlignTop);
    column->addLayout(pathLine);

    apply();
}

void AppUninstallItemRow::setFields(Fields fields)
{
    m_fields = std::move(fields);
    apply();
}

void AppUninstallItemRow::apply()
{
    const AppUninstallItem& item = m_fields.item;
    m_checkBox->setSelected(m_fields.isSelected);
    m_checkBox->setEnabled(!m_fields.isDeleting);
    m_checkBox->setAccessibleName(QuaymarkL10n::format(QStringLiteral("common.selectNamed"), QStringLiteral("Select %@"), item.displayName));
    if (m_iconPath != item.path) {
        m_iconPath = item.path;
        m_icon->setPixmap(uninstallItemIcon(item.path, devicePixelRatioF()));
    }
    m_name->setText(item.displayName);
    const QColor risk = riskColor(item.risk);
    QColor fill = risk;
    fill.setAlphaF(riskFillOpacity(item.risk));
    m_badge->setText(app_uninstall_risk::title(item.risk));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px; padding: 2px 6px;")
                               .arg(uninstallRowColorCss(risk), uninstallRowColorCss(fill)));
    m_size->setText(m_fields.byteText ? m_fields.byteText(item.byteCount) : QString());
    m_reason->setText(item.reason);
    m_failure->setText(m_fields.failureMessage.value_or(QString()));
    m_failureRow->setVisible(m_fields.failureMessage.has_value());
    m_path->setText(uninstallWrappablePath(item.path));
    m_path->setToolTip(QString());
    update();
}

void AppUninstallItemRow::paintEvent(QPaintEvent*)
{
    if (!m_fields.showsDivider)
        return;
    QPainter painter(this);
    QColor line = QuaymarkThemeColors::dividerOverlay().resolve();
    line.setAlphaF(line.alphaF() * dividerOpacity);
    painter.fillRect(QRectF(dividerInset, height() - 1, width() - dividerInset, 1), line);
}

} // namespace quaymark
