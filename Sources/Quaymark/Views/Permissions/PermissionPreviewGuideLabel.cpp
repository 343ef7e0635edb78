#include "Views/Permissions/PermissionPreviewGuideLabel.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/SkeletonViews.hpp"

#include <QFontMetricsF>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

namespace PermissionClosedEyeImage {
const QImage& image()
{
    static const QImage made = QuaymarkIcons::image(QStringLiteral("eye-off"), 16).value_or(QImage());
    return made;
}
} // namespace PermissionClosedEyeImage

namespace {
// The sample rows: grey squares and grey bars as long as their texts, drawn at 0.2 opacity.
class PermissionPreviewSamples final : public QWidget {
public:
    PermissionPreviewSamples(const PermissionPreviewGuideLabel& label, QWidget* parent) : QWidget(parent), m_label(label)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        const auto& f = m_label.fields();
        const double row = std::max(f.rowMinHeight, f.iconSize);
        return {int(f.iconSize * 6), int(std::ceil(3 * row + 2 * f.itemSpacing))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& f = m_label.fields();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.2);
        const QColor fill = QuaymarkSystemColors::secondaryLabel().resolve();
        const QFontMetricsF metrics(QuaymarkFont::system(PermissionPreviewGuideLabel::textFontSize(f.fontSize), QFont::DemiBold));
        const double rowHeight = std::max(f.rowMinHeight, f.iconSize);
        double top = 0;
        for (const auto& row : m_label.sampleRows()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0, top + (rowHeight - f.iconSize) / 2, f.iconSize, f.iconSize), 4, 4);
            const double barHeight = metrics.height();
            path.addRoundedRect(QRectF(f.iconSize + f.titleSpacing, top + (rowHeight - barHeight) / 2,
                                       m_label.placeholderBarWidth(row), barHeight),
                                4, 4);
            painter.fillPath(path, fill);
            top += rowHeight + f.itemSpacing;
        }
    }

private:
    const PermissionPreviewGuideLabel& m_label;
};
} // namespace

PermissionPreviewGuideLabel::PermissionPreviewGuideLabel(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    if (m_fields.loadingTitle) {
        const SkeletonSpec spec = skeletonSpec();
        m_skeleton = new SkeletonRows(spec.count, spec.iconSize, spec.rowHeight, spec.spacing, this);
        stack->addWidget(m_skeleton, 0, 0, Qt::AlignTop | Qt::AlignLeading);
        m_skeleton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return;
    }
    // Back: the blurred samples, hidden from screen readers (they carry no text of their own).
    m_samples = new PermissionPreviewSamples(*this, this);
    auto* blur = new QGraphicsBlurEffect(m_samples);
    blur->setBlurRadius(2.2);
    m_samples->setGraphicsEffect(blur);
    stack->addWidget(m_samples, 0, 0, Qt::AlignVCenter);

    // Front: the closed eye, the call to action and a spacer, in the panel's secondary text colour.
    auto* front = new QWidget(this);
    auto* row = new QHBoxLayout(front);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(m_fields.titleSpacing));
    m_eye = new QLabel(front);
    m_eye->setFixedSize(int(m_fields.iconSize), int(m_fields.iconSize));
    m_eye->setAlignment(Qt::AlignCenter);
    QuaymarkThemeBinding::follow(m_eye, [eyeLabel = m_eye] {
        const QImage& eye = PermissionClosedEyeImage::image();
        if (!eye.isNull())
            eyeLabel->setPixmap(QPixmap::fromImage(QuaymarkIcons::tinted(eye, QuaymarkThemeColors::panelSecondaryText().resolve()))
                                    .scaled(14, 14, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    row->addWidget(m_eye);
    m_action = new QLabel(m_fields.actionTitle, front);
    m_action->setWordWrap(true);
    m_action->setFont(QuaymarkFont::system(textFontSize(m_fields.fontSize), QFont::DemiBold));
    QuaymarkThemeBinding::setColor(m_action, QPalette::WindowText, QuaymarkThemeColors::panelSecondaryText());
    row->addWidget(m_action, 1);
    row->addStretch(0);
    front->setMinimumHeight(int(m_fields.rowMinHeight));
    stack->addWidget(front, 0, 0, Qt::AlignVCenter);
}

double PermissionPreviewGuideLabel::textFontSize(double fontSize)
{
    return std::max(fontSize - 1, 9.0);
}

QList<PermissionPreviewGuideLabel::SampleRow> PermissionPreviewGuideLabel::sampleRows() const
{
    return {
        {QuaymarkL10n::string(QStringLiteral("permission.preview.fullTitle"), QStringLiteral("Sample title")), 0},
        {m_fields.actionTitle, 15},
        {QuaymarkL10n::string(QStringLiteral("permission.preview.content"), QStringLiteral("Content after access")), 0},
    };
}

double PermissionPreviewGuideLabel::placeholderBarWidth(const SampleRow& row) const
{
    const QFontMetricsF metrics(QuaymarkFont::system(textFontSize(m_fields.fontSize), QFont::DemiBold));
    return metrics.horizontalAdvance(row.text) + row.trailingExtension;
}

} // namespace quaymark
