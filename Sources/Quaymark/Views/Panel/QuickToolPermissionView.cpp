#include "Views/Panel/QuickToolPermissionView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

namespace {

// The card's picture: fitted into its square, clipped to rounded corners. A plain widget with no
// name, so assistive technology passes over it.
class QuickToolPermissionLargeIcon final : public QWidget {
public:
    QuickToolPermissionLargeIcon(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setFixedSize(QuickToolPermissionView::kLargeIconSide, QuickToolPermissionView::kLargeIconSide);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        const double radius = QuickToolPermissionView::kLargeIconRadius;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(clip);
        painter.drawImage(QuickToolPermissionView::largeIconRect(QSizeF(m_image.size())), m_image);
    }

private:
    QImage m_image;
};

// The 1-point line under the header.
class QuickToolPermissionDivider final : public QWidget {
public:
    explicit QuickToolPermissionDivider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QuaymarkSystemColors::label().opacity(QuickToolPermissionView::kDividerOpacity).resolve());
    }
};

} // namespace

QRectF QuickToolPermissionView::largeIconRect(const QSizeF& imageSize)
{
    if (imageSize.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(QSizeF(kLargeIconSide, kLargeIconSide), Qt::KeepAspectRatio);
    return {QPointF((kLargeIconSide - fitted.width()) / 2, (kLargeIconSide - fitted.height()) / 2), fitted};
}

QuickToolPermissionView::QuickToolPermissionView(QString title, QString message, std::optional<QImage> largeIcon,
                                                 double panelFontSize, QWidget* icon, std::function<void()> action,
                                                 QWidget* parent)
    : QWidget(parent), m_icon(icon)
{
    setFocusPolicy(Qt::NoFocus);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(kHeaderLeading, 0, kHeaderTrailing, 0);
    header->setSpacing(kHeaderSpacing);
    if (m_icon) {
        m_icon->setParent(m_header);
        header->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_title = new FadingSingleLineTitle(title, QuaymarkFont::system(titleFontSize(panelFontSize), QFont::DemiBold),
                                        std::nullopt, m_header);
    m_title->setAccessibleName(title);
    // At most its natural width, fading when given less; the space after it takes the rest.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    card->addWidget(m_header);

    m_divider = new QuickToolPermissionDivider(this);
    card->addWidget(m_divider);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(kBodySideMargin, 0, kBodySideMargin, 0);
    body->setSpacing(kBodySpacing);
    body->addStretch(1);
    if (largeIcon) {
        m_largeIcon = new QuickToolPermissionLargeIcon(std::move(*largeIcon), m_body);
        body->addWidget(m_largeIcon, 0, Qt::AlignHCenter);
    }

    const QFont bodyFont = QuaymarkFont::system(bodyFontSize(panelFontSize));
    m_message = new QLabel(message, m_body);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setFont(bodyFont);
    m_message->setAccessibleName(message);
    QPalette colors = m_message->palette();
    colors.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
    m_message->setPalette(colors);
    body->addWidget(m_message);

    const QString enable = QuaymarkL10n::string(QStringLiteral("permission.card.enable"), QStringLiteral("Enable"));
    m_button = new DrawerFilledButton(DrawerHoverButtonStyle{}, QuaymarkSystemColors::label().opacity(kButtonFillOpacity),
                                      DrawerHoverButtonStyle::capsule());
    m_button->setLabelColor(QuaymarkSystemColors::label());
    const QFont buttonFont = QuaymarkFont::system(bodyFontSize(panelFontSize), QFont::Medium);
    m_button->button()->setFont(buttonFont);
    m_button->button()->setText(enable);
    m_button->button()->setAccessibleName(enable);
    const QFontMetricsF metrics(buttonFont);
    m_button->setFixedSize(int(std::ceil(metrics.horizontalAdvance(enable) + 1)) + 2 * kButtonHorizontalPadding,
                           int(std::ceil(metrics.height())) + 2 * kButtonVerticalPadding);
    connect(m_button->button(), &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // The button's extra space above it, on top of the stack's spacing.
    auto* buttonBox = new QWidget(m_body);
    auto* buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(0, kButtonExtraSpace, 0, 0);
    buttonRow->addWidget(m_button, 0, Qt::AlignHCenter);
    body->addWidget(buttonBox);
    body->addStretch(1);
    card->addWidget(m_body, 1);
}

} // namespace quaymark
