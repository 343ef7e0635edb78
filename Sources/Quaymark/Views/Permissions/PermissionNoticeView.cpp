#include "Views/Permissions/PermissionNoticeView.hpp"
#include "Views/NoticeCardPainting.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kNoticePadding = kNoticeCardPadding;
constexpr double kNoticeDismissSide = kNoticeCardDismissSide;
constexpr int kNoticeTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont noticeMessageFont(double size)
{
    return QuaymarkFont::system(size * 0.9);
}

} // namespace

PermissionNoticeView::PermissionNoticeView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("permissionNotice"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_panelFontSize.observe(this, [this] {
        updateGeometry();
        update();
        Q_EMIT presentationChanged();
    });
    connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, qOverload<>(&QWidget::update));
    hide();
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
    m_message = messageText(featureName, missing);
    m_hoversDismiss = false;
    m_pressedDismiss = false;
    show();
    raise();
    updateGeometry();
    update();
    Q_EMIT presentationChanged();
}

void PermissionNoticeView::dismiss()
{
    if (isHidden())
        return;
    hide();
    Q_EMIT presentationChanged();
}

double PermissionNoticeView::fontSize() const
{
    return std::clamp(m_panelFontSize.value(), 9.0, 24.0);
}

double PermissionNoticeView::headerHeight() const
{
    return std::ceil(fontSize() * 1.2) + 14;
}

QRectF PermissionNoticeView::messageFrame(double width) const
{
    const double textWidth = std::max(1.0, width - 2 * kNoticePadding);
    const QRectF bounds = QFontMetricsF(noticeMessageFont(fontSize()))
                              .boundingRect(QRectF(0, 0, textWidth, 10000), kNoticeTextFlags, m_message);
    return {kNoticePadding, headerHeight(), textWidth, std::ceil(bounds.height())};
}

int PermissionNoticeView::heightForWidth(int width) const
{
    return int(std::ceil(messageFrame(width).bottom() + kNoticePadding));
}

QSize PermissionNoticeView::sizeHint() const
{
    return {280, heightForWidth(280)};
}

QRectF PermissionNoticeView::dismissButtonFrame() const
{
    const double h = headerHeight();
    return {width() - kNoticePadding - kNoticeDismissSide + 4, (h - kNoticeDismissSide) / 2 + 2, kNoticeDismissSide,
            kNoticeDismissSide};
}

void PermissionNoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double size = fontSize();
    paintNoticeCard(painter, *this,
                    {QStringLiteral("lock.fill"),
                     QuaymarkL10n::string(QStringLiteral("permission.notice.title"), QStringLiteral("Permission Needed")),
                     headerHeight(), size, dismissButtonFrame(), m_hoversDismiss});
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();

    painter.setFont(noticeMessageFont(size));
    painter.setPen(primary);
    painter.drawText(messageFrame(width()), kNoticeTextFlags, m_message);
}

void PermissionNoticeView::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = dismissButtonFrame().contains(event->position());
    if (over == m_hoversDismiss)
        return;
    m_hoversDismiss = over;
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PermissionNoticeView::leaveEvent(QEvent*)
{
    if (!m_hoversDismiss)
        return;
    m_hoversDismiss = false;
    update();
}

void PermissionNoticeView::mousePressEvent(QMouseEvent* event)
{
    m_pressedDismiss = event->button() == Qt::LeftButton && dismissButtonFrame().contains(event->position());
}

void PermissionNoticeView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressed = std::exchange(m_pressedDismiss, false);
    if (pressed && event->button() == Qt::LeftButton && dismissButtonFrame().contains(event->position()))
        dismiss();
}

} // namespace quaymark
