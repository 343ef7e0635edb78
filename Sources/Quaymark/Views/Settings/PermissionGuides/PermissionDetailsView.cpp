#include "Views/Settings/PermissionGuides/PermissionDetailsView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QColor detailsPrimary(double alpha)
{
    return QuaymarkSystemColors::label().opacity(alpha).resolve();
}

void setDetailsForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A rounded tile filled with the primary colour at a low opacity, a symbol in its middle.
class DetailsSymbolTile final : public QWidget {
public:
    DetailsSymbolTile(const QString& symbol, double pointSize, int side, double radius, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        setFixedSize(side, side);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QuaymarkSymbolView(symbol, pointSize, this);
        view->setColor(QuaymarkSystemColors::label().opacity(0.64));
        layout->addWidget(view, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, detailsPrimary(0.04));
    }

private:
    double m_radius;
};

// A button drawn as a faint rounded fill around its row of children; no focus.
class DetailsChromeButton final : public QAbstractButton {
public:
    DetailsChromeButton(double radius, double fillAlpha, QWidget* parent)
        : QAbstractButton(parent)
        , m_radius(radius)
        , m_fillAlpha(fillAlpha)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setSpacing(6);
    }

    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(path, detailsPrimary(isDown() ? m_fillAlpha * 1.6 : underMouse() ? m_fillAlpha * 1.3 : m_fillAlpha));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    double m_radius;
    double m_fillAlpha;
};

QLabel* addDetailsLabel(QBoxLayout* layout, const QString& text, double size, QFont::Weight weight, const QColor& color,
                 QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QuaymarkFont::system(size, weight));
    setDetailsForeground(label, color);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return label;
}

} // namespace

PermissionDetailsView::PermissionDetailsView(const PermissionDetails& details, std::function<void()> dismiss,
                                             QWidget* parent, std::function<void(const QUrl&)> openURL)
    : QWidget(parent)
    , m_details(details)
    , m_dismiss(std::move(dismiss))
    , m_openURL(openURL ? std::move(openURL) : [](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("permissionDetails"));
    setFixedSize(sheetWidth, sheetHeight);
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: symbol tile, title, source link, close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 15, 20, 15);
    header->setSpacing(14);
    header->addWidget(new DetailsSymbolTile(m_details.icon, 17, 38, 10, this), 0, Qt::AlignVCenter);
    m_title = new QLabel(m_details.title, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(QuaymarkFont::system(17, QFont::DemiBold));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);

    const QUrl url(m_details.officialHelpURL, QUrl::StrictMode);
    // A web page, or a page installed on this computer that is there.
    const bool opens = url.isValid()
        && (url.isLocalFile() ? QFileInfo(url.toLocalFile()).isFile() : !url.scheme().isEmpty() && !url.host().isEmpty());
    if (opens) {
        const QString sourceTitle = PermissionOfficialSources::title(m_details.officialSource);
        auto* link = new DetailsChromeButton(7, 0.06, this);
        link->setObjectName(QStringLiteral("officialSource"));
        link->row()->setContentsMargins(10, 5, 10, 5);
        link->setText(sourceTitle);
        link->setAccessibleName(sourceTitle);
        if (m_details.officialSource == PermissionOfficialSource::quaymark) {
            auto* appIcon = new QLabel(link);
            appIcon->setObjectName(QStringLiteral("sourceIcon"));
            appIcon->setPixmap(QApplication::windowIcon().pixmap(QSize(14, 14), devicePixelRatioF()));
            appIcon->setFixedSize(14, 14);
            appIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
            link->row()->addWidget(appIcon);
        } else {
            auto* symbol = new QuaymarkSymbolView(QStringLiteral("apple.logo"), 12, link);
            symbol->setObjectName(QStringLiteral("sourceIcon"));
            symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
            link->row()->addWidget(symbol);
        }
        addDetailsLabel(link->row(), sourceTitle, 13, QFont::Medium, detailsPrimary(0.85), link);
        auto* arrow = new QuaymarkSymbolView(QStringLiteral("arrow.up.right"), 10, link);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        link->row()->addWidget(arrow);
        link->setToolTip(QuaymarkL10n::format("common.openNamed", "Open %@", sourceTitle));
        connect(link, &QAbstractButton::clicked, this, [this, url] { m_openURL(url); });
        m_sourceLink = link;
        header->addWidget(link, 0, Qt::AlignVCenter);
    }

    auto* close = new DetailsChromeButton(-1, 0.06, this);
    close->setObjectName(QStringLiteral("close"));
    close->setFixedSize(28, 28);
    close->row()->setContentsMargins(0, 0, 0, 0);
    auto* cross = new QuaymarkSymbolView(QStringLiteral("xmark"), 11, close);
    cross->setAttribute(Qt::WA_TransparentForMouseEvents);
    close->row()->addWidget(cross, 0, Qt::AlignCenter);
    const QString closeText = QuaymarkL10n::string("common.close", "Close");
    close->setToolTip(closeText);
    close->setAccessibleName(closeText);
    connect(close, &QAbstractButton::clicked, this, &PermissionDetailsView::dismiss);
    m_close = close;
    header->addWidget(close, 0, Qt::AlignVCenter);
    root->addLayout(header);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QuaymarkSystemColors::separator().resolve());
    divider->setPalette(dividerPalette);
    root->addWidget(divider);

    // Body: the heading and the scrolling panel of sections.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    body->setAutoFillBackground(true);
    QPalette bodyPalette = body->palette();
    bodyPalette.setColor(QPalette::Window, quaymarkBlend(QuaymarkThemeColors::contentBackground().resolve(), 0.02,
                                                         QuaymarkSystemColors::label().resolve()));
    body->setPalette(bodyPalette);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 20, 20, 20);
    bodyLayout->setSpacing(10);
    addDetailsLabel(bodyLayout, QuaymarkL10n::string("permission.details.title", "How This Permission Is Used"), 12,
             QFont::DemiBold, QuaymarkSystemColors::secondaryLabel().resolve(), body);

    m_panel = new QScrollArea(body);
    m_panel->setObjectName(QStringLiteral("sections"));
    m_panel->setWidgetResizable(true);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panel->setStyleSheet(QStringLiteral("QScrollArea#sections { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                          "QScrollArea#sections > QWidget > QWidget { background: transparent; }")
                               .arg(QuaymarkThemeColors::textPanelBackground().resolve().name(QColor::HexArgb),
                                    detailsPrimary(0.08).name(QColor::HexArgb)));
    auto* sections = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(18, 18, 18, 18);
    sectionsLayout->setSpacing(18);

    struct Section {
        QString symbol;
        QString heading;
        const QString* text;
    };
    const Section rows[] = {
        {QStringLiteral("info.circle"), QuaymarkL10n::string("permission.details.what", "What Is This?"),
         &m_details.definition},
        {QStringLiteral("square.grid.2x2"), QuaymarkL10n::string("permission.details.where", "Where Quaymark Uses It"),
         &m_details.features},
        {QStringLiteral("clock"), QuaymarkL10n::string("permission.details.when", "When It Is Used or Requested"),
         &m_details.timing},
        {QStringLiteral("arrow.up.arrow.down"),
         QuaymarkL10n::string("permission.details.data", "What Is Read, Processed, or Sent"), &m_details.dataUsage},
        {QStringLiteral("hand.raised"), QuaymarkL10n::string("permission.details.never", "What Quaymark Never Does"),
         &m_details.boundary},
        {QStringLiteral("exclamationmark.circle"),
         QuaymarkL10n::string("permission.details.denied", "What Happens Without It"), &m_details.deniedImpact},
    };
    for (const Section& row : rows) {
        auto* section = new QWidget(sections);
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new DetailsSymbolTile(row.symbol, 13, 24, 7, section));
        m_headings.append(addDetailsLabel(top, row.heading, 13, QFont::DemiBold, detailsPrimary(1), section));
        top->addStretch(1);
        column->addLayout(top);
        auto* text = new QLabel(*row.text, section);
        text->setFont(QuaymarkFont::system(12.5));
        setDetailsForeground(text, detailsPrimary(0.78));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setContentsMargins(32, 0, 0, 0);
        column->addWidget(text);
        m_texts.append(text);
        section->setAccessibleName(row.heading + QStringLiteral(": ") + *row.text);
        sectionsLayout->addWidget(section);
    }
    sectionsLayout->addStretch(1);
    m_panel->setWidget(sections);
    bodyLayout->addWidget(m_panel, 1);
    root->addWidget(body, 1);
}

void PermissionDetailsView::dismiss()
{
    if (m_dismiss)
        m_dismiss();
}

void PermissionDetailsView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PermissionDetailsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QuaymarkThemeColors::contentBackground().resolve());
}

} // namespace quaymark
