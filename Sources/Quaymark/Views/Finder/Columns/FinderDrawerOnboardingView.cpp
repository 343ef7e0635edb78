#include "Views/Finder/Columns/FinderDrawerOnboardingView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnSurface.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kOnboardingSkeletonFractions[] = {0.84, 0.68, 0.76, 0.62};
constexpr double kOnboardingSkeletonOpacity = 0.12;
constexpr double kOnboardingHairlineOpacity = 0.08;
constexpr double kOnboardingFooterLineOpacity = 0.075;
constexpr double kOnboardingIconSize = 18;
constexpr int kOnboardingPreviewColumns = 3;
constexpr int kOnboardingPreviewSkeletonRows = 6;
constexpr double kOnboardingFadeLength = 16;

double onboardingClampUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double onboardingMix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

QColor onboardingInk(const QWidget* widget, double opacity)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont onboardingHeaderFont(const QWidget* widget, double panelFontSize)
{
    QFont font = widget->font();
    font.setPixelSize(int(std::lround(std::max(panelFontSize, 10.0))));
    font.setWeight(QFont::DemiBold);
    return font;
}

// A skeleton row: an 18-point square, then a bar 7 points high.
void onboardingPaintSkeletonRow(QPainter& painter, const QRectF& row, int index, double width, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double top = row.center().y();
    painter.drawRoundedRect(QRectF(row.left(), top - kOnboardingIconSize / 2, kOnboardingIconSize, kOnboardingIconSize), 4, 4);
    const double bar = FinderDrawerOnboardingView::skeletonBarWidth(index, width);
    painter.drawRoundedRect(QRectF(row.left() + kOnboardingIconSize + 8, top - 3.5, std::min(bar, std::max(row.width() - 26, 0.0)), 7), 3.5, 3.5);
    painter.restore();
}

// Icon, then the name in one line (elided).
void onboardingPaintHeader(QPainter& painter, const QRectF& rect, const FinderDrawerFolder& folder, const QWidget* widget,
                           double panelFontSize)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QColor ink = widget->palette().color(QPalette::WindowText);
    const QIcon icon = QuaymarkIcons::icon(QStringLiteral("folder"), int(kOnboardingIconSize), ink);
    const QRectF iconRect(rect.left(), rect.center().y() - kOnboardingIconSize / 2, kOnboardingIconSize, kOnboardingIconSize);
    icon.paint(&painter, iconRect.toAlignedRect());
    const QFont font = onboardingHeaderFont(widget, panelFontSize);
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF textRect(iconRect.right() + 8, rect.top(), std::max(rect.width() - kOnboardingIconSize - 8, 0.0), rect.height());
    const QString text = QFontMetricsF(font).elidedText(folder.name, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

QRectF onboardingMixRect(const QRectF& from, const QRectF& to, double progress)
{
    return QRectF(onboardingMix(from.x(), to.x(), progress), onboardingMix(from.y(), to.y(), progress),
                  onboardingMix(from.width(), to.width(), progress), onboardingMix(from.height(), to.height(), progress));
}

} // namespace

// The drawing surface: the folded picture, the column cards and the header layer.
class FinderDrawerOnboardingView::Stage final : public QWidget {
public:
    explicit Stage(FinderDrawerOnboardingView* view)
        : QWidget(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("finderDrawerOnboardingStage"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Inputs& in = m_view->inputs();
        const double width = this->width();
        const double height = this->height();
        const double rowHeight = sidebarRowHeight(in.panelFontSize);
        const QList<RowFrame> frames = rowFrames(in.folders, in.columnWidth);
        if (!in.expanded) {
            paintFoldedPicture(painter, width, height, rowHeight, frames);
            return;
        }
        const double tile = tileHeight(height, FinderDrawerView::tiledRows(in.folders).size());
        const double cards = cardProgress(m_view->unfoldElapsed());
        const QColor primary = palette().color(QPalette::WindowText);
        painter.setOpacity(cards);
        for (const RowFrame& frame : frames) {
            const QRectF card = cardFrame(frame, tile);
            FinderDrawerColumnSurface::paint(painter, card, primary);
            painter.fillRect(QRectF(card.left(), card.top() + kHeaderHeight, card.width(), 1), onboardingInk(this, kOnboardingHairlineOpacity));
        }
        for (const RowFrame& frame : frames) {
            painter.setOpacity(m_view->headerOpacity(frame.index));
            onboardingPaintHeader(painter, m_view->headerFrame(frame.index).adjusted(12, 0, -12, 0), frame.folder, this, in.panelFontSize);
        }
    }

private:
    void paintFoldedPicture(QPainter& painter, double width, double height, double rowHeight, const QList<RowFrame>& frames)
    {
        const Inputs& in = m_view->inputs();
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor skeleton = onboardingInk(this, kOnboardingSkeletonOpacity);
        // The sidebar list with its first headers, faded out below the fourth row.
        const qreal ratio = devicePixelRatioF();
        QImage sidebar(QSize(int(std::ceil(kSidebarWidth * ratio)), int(std::ceil(std::max(height, 1.0) * ratio))),
                       QImage::Format_ARGB32_Premultiplied);
        sidebar.setDevicePixelRatio(ratio);
        sidebar.fill(Qt::transparent);
        {
            QPainter layer(&sidebar);
            FinderDrawerColumnSurface::paint(layer, QRectF(0, 0, kSidebarWidth, height), primary);
            for (int index = kFoldedVisibleHeaders; index <= 6; ++index)
                onboardingPaintSkeletonRow(layer, QRectF(12, rowHeight * index + 8, kSidebarWidth - 24, rowHeight), index, kSidebarWidth,
                                           skeleton);
            for (const RowFrame& frame : frames)
                if (frame.index < kFoldedVisibleHeaders)
                    onboardingPaintHeader(layer, foldedHeaderFrame(frame, rowHeight).adjusted(12, 0, -12, 0), frame.folder, this,
                                          in.panelFontSize);
            QLinearGradient fade(0, 0, 0, height);
            fade.setColorAt(0, Qt::white);
            fade.setColorAt(sidebarFadeStop(rowHeight, height), Qt::white);
            fade.setColorAt(1, Qt::transparent);
            layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            layer.fillRect(QRectF(0, 0, kSidebarWidth, height), fade);
        }
        painter.drawImage(QPointF(0, 0), sidebar);

        // The arrow.
        const QIcon arrow = QuaymarkIcons::icon(QStringLiteral("arrow.right"), 20, palette().color(QPalette::PlaceholderText));
        arrow.paint(&painter, QRectF(kSidebarWidth + (kArrowWidth - 20) / 2, height / 2 - 10, 20, 20).toAlignedRect());

        // The first folders as small columns, the strip's last points fading out.
        const double strip = stripWidth(width);
        const double left = kSidebarWidth + kArrowWidth;
        QImage columns(QSize(int(std::ceil(strip * ratio)), int(std::ceil(std::max(height, 1.0) * ratio))), QImage::Format_ARGB32_Premultiplied);
        columns.setDevicePixelRatio(ratio);
        columns.fill(Qt::transparent);
        {
            QPainter layer(&columns);
            FinderDrawerColumnSurface::paint(layer, QRectF(0, 0, strip, height), primary);
            double x = 0;
            const double headerBand = rowHeight + 16;
            for (int index = 0; index < std::min<qsizetype>(in.folders.size(), kOnboardingPreviewColumns); ++index) {
                const FinderDrawerFolder& folder = in.folders.at(index);
                const double column = previewColumnWidth(folder.name, in.panelFontSize);
                onboardingPaintHeader(layer, QRectF(x + 8, 0, column - 16, headerBand), folder, this, in.panelFontSize);
                layer.fillRect(QRectF(x, headerBand, column, 1), onboardingInk(this, kOnboardingHairlineOpacity));
                const double rowsTop = headerBand + 1 + 8;
                const double rowSpace = std::max(height - rowsTop - 8, 0.0) / kOnboardingPreviewSkeletonRows;
                for (int row = 0; row < kOnboardingPreviewSkeletonRows; ++row)
                    onboardingPaintSkeletonRow(layer, QRectF(x + 12, rowsTop + row * rowSpace, column - 24, rowSpace), row, column, skeleton);
                layer.fillRect(QRectF(x + column - 1, 0, 1, height), onboardingInk(this, kOnboardingHairlineOpacity));
                x += column;
            }
            QLinearGradient fade(0, 0, strip, 0);
            fade.setColorAt(0, Qt::white);
            fade.setColorAt(std::max((strip - kOnboardingFadeLength) / strip, 0.0), Qt::white);
            fade.setColorAt(1, Qt::transparent);
            layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            layer.fillRect(QRectF(0, 0, strip, height), fade);
        }
        painter.drawImage(QPointF(left, 0), columns);
    }

    double previewColumnWidth(const QString& title, double panelFontSize) const
    {
        return std::ceil(QFontMetricsF(onboardingHeaderFont(this, panelFontSize)).horizontalAdvance(title)) + 18 + 35;
    }

    FinderDrawerOnboardingView* m_view;
};

// "Unfold Finder": the label on the theme's primary button fill, darker while pressed, half
// transparent while disabled.
class FinderDrawerOnboardingView::UnfoldButton final : public QPushButton {
public:
    UnfoldButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent)
    {
        QFont label = font();
        label.setPixelSize(13);
        label.setWeight(QFont::DemiBold);
        setFont(label);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int text = std::max(metrics.horizontalAdvance(this->text()), 136);
        return QSize(text + 36, metrics.height() + 20);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        QColor fill = QuaymarkThemeColors::primaryButtonFill().resolve();
        QColor text = QuaymarkThemeColors::primaryButtonText().resolve();
        if (isDown()) {
            fill = fill.darker(108);
            text = text.darker(108);
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, fill);
        painter.setPen(text);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, this->text());
    }
};

QList<FinderDrawerOnboardingView::RowFrame> FinderDrawerOnboardingView::rowFrames(
    const QList<FinderDrawerFolder>& folders, const std::function<double(const FinderDrawerFolder&)>& columnWidth)
{
    QList<RowFrame> frames;
    int index = 0;
    int rowNumber = 0;
    for (const QList<FinderDrawerFolder>& row : FinderDrawerView::tiledRows(folders)) {
        double x = 0;
        for (const FinderDrawerFolder& folder : row) {
            const double width = columnWidth ? columnWidth(folder) : FinderDrawerView::kDefaultColumnWidth;
            frames.append({folder, index++, rowNumber, x, width});
            x += width + kSpacing;
        }
        ++rowNumber;
    }
    return frames;
}

double FinderDrawerOnboardingView::sidebarRowHeight(double panelFontSize)
{
    return std::max(panelFontSize + 24, 42.0);
}

double FinderDrawerOnboardingView::tileHeight(double stageHeight, qsizetype tiledRowCount)
{
    return tiledRowCount <= 2 ? std::max((stageHeight - 8) / 2, 1.0) : std::max((stageHeight - 16) / 2.3, 1.0);
}

double FinderDrawerOnboardingView::contentWidth(double stageWidth, const QList<RowFrame>& frames)
{
    double widest = 0;
    for (const RowFrame& frame : frames)
        widest = std::max(widest, frame.x + frame.width);
    return std::max(stageWidth, widest);
}

double FinderDrawerOnboardingView::stripWidth(double stageWidth)
{
    return std::max(stageWidth - kSidebarWidth - kArrowWidth, 1.0);
}

double FinderDrawerOnboardingView::skeletonBarWidth(int index, double width)
{
    const int position = ((index % 4) + 4) % 4;
    return std::max(width - 50, 8.0) * kOnboardingSkeletonFractions[position];
}

double FinderDrawerOnboardingView::sidebarFadeStop(double rowHeight, double height)
{
    return std::min((rowHeight * 4 + 8) / std::max(height, 1.0), 0.9);
}

QRectF FinderDrawerOnboardingView::foldedHeaderFrame(const RowFrame& frame, double rowHeight)
{
    return QRectF(0, rowHeight * frame.index + 8, kSidebarWidth, rowHeight);
}

QRectF FinderDrawerOnboardingView::expandedHeaderFrame(const RowFrame& frame, double tileHeight)
{
    return QRectF(frame.x, (tileHeight + kSpacing) * frame.row, frame.width, kHeaderHeight);
}

QRectF FinderDrawerOnboardingView::cardFrame(const RowFrame& frame, double tileHeight)
{
    return QRectF(frame.x, (tileHeight + kSpacing) * frame.row, frame.width, tileHeight);
}

double FinderDrawerOnboardingView::headerProgress(int index, double elapsed)
{
    const double delay = std::min(index, kHeaderStaggerLimit) * kHeaderStaggerSeconds;
    return TimingCurve::easeInOut().value(onboardingClampUnit((elapsed - delay) / kHeaderSeconds));
}

double FinderDrawerOnboardingView::cardProgress(double elapsed)
{
    return TimingCurve::easeOut().value(onboardingClampUnit((elapsed - kCardDelaySeconds) / kCardSeconds));
}

FinderDrawerOnboardingView::FinderDrawerOnboardingView(Scheduler& scheduler, std::function<bool()> motionAllowed, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_animator(scheduler, std::move(motionAllowed))
{
    setObjectName(QStringLiteral("finderDrawerOnboarding"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* titleRow = new QWidget(this);
    titleRow->setFixedHeight(int(kTitleRowHeight));
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(16, 0, 12, 0);
    titleLayout->setSpacing(8);
    auto* icon = new QLabel(titleRow);
    icon->setPixmap(QuaymarkIcons::icon(QStringLiteral("folder"), 18, palette().color(QPalette::WindowText)).pixmap(18, 18));
    titleLayout->addWidget(icon);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("shortcut.drawer.finder"), QStringLiteral("Dizad Ezozer")), titleRow);
    m_title->setObjectName(QStringLiteral("finderDrawerOnboardingTitle"));
    titleLayout->addWidget(m_title, 1);
    m_layout->addWidget(titleRow);

    m_searchSlot = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(m_searchSlot);
    searchLayout->setContentsMargins(16, 0, 12, 0);
    m_searchSlot->hide();
    m_layout->addWidget(m_searchSlot);

    auto* stageHolder = new QWidget(this);
    auto* stageLayout = new QVBoxLayout(stageHolder);
    stageLayout->setContentsMargins(16, 12, 12, 12);
    m_stage = new Stage(this);
    m_stage->setParent(stageHolder);
    stageLayout->addWidget(m_stage);
    m_layout->addWidget(stageHolder, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("finderDrawerOnboardingFooter"));
    m_footer->setFixedHeight(int(kFooterHeight));
    auto* footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(12, 0, 12, 0);
    footerLayout->addStretch(1);
    m_unfold = new UnfoldButton(QuaymarkDesktopWords::text(QStringLiteral("finder.unfold.action"), QStringLiteral("Unfold Finder"), QStringLiteral("Unfold Files")), m_footer);
    m_unfold->setObjectName(QStringLiteral("finderDrawerUnfoldButton"));
    connect(m_unfold, &QPushButton::clicked, this, [this] {
        if (m_inputs.beginUnfolding)
            m_inputs.beginUnfolding();
    });
    footerLayout->addWidget(m_unfold);
    footerLayout->addStretch(1);
    auto* footerLine = new QWidget(m_footer);
    footerLine->setObjectName(QStringLiteral("finderDrawerOnboardingFooterLine"));
    footerLine->setFixedHeight(1);
    footerLine->setAttribute(Qt::WA_StyledBackground);
    const QColor line = onboardingInk(this, kOnboardingFooterLineOpacity);
    footerLine->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4);").arg(line.red()).arg(line.green()).arg(line.blue()).arg(line.alpha()));
    footerLine->setGeometry(0, 0, 4000, 1);
    m_layout->addWidget(m_footer);
    setInputs({});
}

FinderDrawerOnboardingView::~FinderDrawerOnboardingView()
{
    m_animator.stop();
}

void FinderDrawerOnboardingView::setInputs(Inputs inputs)
{
    const bool wasExpanded = m_hasInputs && m_inputs.expanded;
    m_hasInputs = true;
    m_inputs = std::move(inputs);
    QFont title = m_title->font();
    title.setPixelSize(int(std::lround(std::max(m_inputs.panelFontSize + 4, 12.0))));
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    if (m_inputs.expanded && m_inputs.searchField) {
        if (m_inputs.searchField->parentWidget() != m_searchSlot)
            m_searchSlot->layout()->addWidget(m_inputs.searchField);
        m_searchSlot->show();
    } else {
        m_searchSlot->hide();
    }
    m_footer->setVisible(!m_inputs.expanded);
    m_unfold->setEnabled(!m_inputs.folders.isEmpty());
    m_stage->update();
    startOrCancelUnfold(wasExpanded);
}

void FinderDrawerOnboardingView::startOrCancelUnfold(bool wasExpanded)
{
    if (m_inputs.expanded == wasExpanded)
        return;
    if (!m_inputs.expanded) {
        // Folded again before the end: the run ends and never finishes.
        m_animator.stop();
        m_elapsed = 0;
        m_stage->update();
        return;
    }
    m_animator.setValue(0);
    m_elapsed = 0;
    m_animator.animate(
        kUnfoldSeconds, AnimationTiming::curve(kUnfoldSeconds),
        [this](double elapsed) {
            m_elapsed = elapsed;
            m_stage->update();
        },
        [this](Animator::Generation) {
            if (m_inputs.finishUnfolding)
                m_inputs.finishUnfolding();
        });
}

QStringList FinderDrawerOnboardingView::folderNames() const
{
    QStringList names;
    for (const FinderDrawerFolder& folder : m_inputs.folders)
        names.append(folder.name);
    return names;
}

QSizeF FinderDrawerOnboardingView::stageSize() const
{
    return m_stage->size();
}

QRectF FinderDrawerOnboardingView::headerFrame(int index) const
{
    const QList<RowFrame> frames = rowFrames(m_inputs.folders, m_inputs.columnWidth);
    if (index < 0 || index >= frames.size())
        return {};
    const RowFrame& frame = frames.at(index);
    const QRectF folded = foldedHeaderFrame(frame, sidebarRowHeight(m_inputs.panelFontSize));
    if (!m_inputs.expanded)
        return folded;
    const double tile = tileHeight(m_stage->height(), FinderDrawerView::tiledRows(m_inputs.folders).size());
    return onboardingMixRect(folded, expandedHeaderFrame(frame, tile), headerProgress(index, m_elapsed));
}

double FinderDrawerOnboardingView::headerOpacity(int index) const
{
    const double folded = index < kFoldedVisibleHeaders ? 1.0 : 0.0;
    if (!m_inputs.expanded)
        return folded;
    return onboardingMix(folded, 1.0, headerProgress(index, m_elapsed));
}

} // namespace quaymark
