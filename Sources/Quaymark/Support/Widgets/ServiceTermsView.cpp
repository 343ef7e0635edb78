#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Widgets/ServiceTermsView.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace quaymark {

namespace {

void setForeground(QWidget* widget, const QuaymarkThemeColor& color)
{
    QuaymarkThemeBinding::setColor(widget, QPalette::WindowText, color);
    QuaymarkThemeBinding::setColor(widget, QPalette::Text, color);
}

// A rounded box filled with a colour, holding one line icon in its middle.
class SymbolTile final : public QWidget {
public:
    SymbolTile(QString symbol, double pointSize, QuaymarkThemeColor color, QuaymarkThemeColor fill, double side,
               double radius, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_color(std::move(color)),
          m_fill(std::move(fill)), m_radius(radius)
    {
        setFixedSize(qRound(side), qRound(side));
        QuaymarkThemeBinding::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill.resolve());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        const QPixmap icon = QuaymarkIcons::pixmap(m_symbol, m_pointSize, m_color.resolve(), devicePixelRatioF());
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QRectF(QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size), icon,
                     QRectF(icon.rect()));
    }

private:
    QString m_symbol;
    double m_pointSize;
    QuaymarkThemeColor m_color;
    QuaymarkThemeColor m_fill;
    double m_radius;
};

class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(28, 28);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QuaymarkL10n::string("common.close", "Close"));
        quaymarkTip(this, QuaymarkL10n::string("common.close", "Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QuaymarkSystemColors::label().opacity(0.06).resolve());
        p.drawEllipse(QRectF(rect()));
        const QPixmap icon = QuaymarkIcons::pixmap(QStringLiteral("xmark"), 11,
                                                   QuaymarkSystemColors::label().resolve(), devicePixelRatioF());
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QRectF(QPointF(14 - size.width() / 2, 14 - size.height() / 2), size), icon, QRectF(icon.rect()));
    }
};

// The local badge: a capsule of the accent at 10 %.
class CapsuleLabel final : public QLabel {
public:
    CapsuleLabel(const QString& text, QuaymarkThemeColor fill, QWidget* parent) : QLabel(text, parent), m_fill(std::move(fill))
    {
        setContentsMargins(7, 3, 7, 3);
        QuaymarkThemeBinding::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill.resolve());
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QuaymarkThemeColor m_fill;
};

// The text panel behind the sections: rounded, outlined inside its edge.
class TextPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QuaymarkSystemColors::label().opacity(0.08).resolve(), 1));
        p.setBrush(QuaymarkThemeColors::textPanelBackground().resolve());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
};

} // namespace

const QList<ServiceTermsSection>& ServiceTermsContent::sections()
{
    if (QuaymarkDesktopWords::isOwnDesktop()) {
        static const QList<ServiceTermsSection> own = makeSections();
        return own;
    }
    static const QList<ServiceTermsSection> demo = makeSections();
    return demo;
}

QList<ServiceTermsSection> ServiceTermsContent::makeSections()
{
    return {
        {QuaymarkL10n::string("terms.section.acceptance.title", "1. Acceptance of Terms"),
         QuaymarkL10n::string("terms.section.acceptance.body",
                              "By installing or using Quaymark you confirm that you have read and agree to these "
                              "terms. If you do not agree, stop using Quaymark and delete it.")},
        {QuaymarkL10n::string("terms.section.service.title", "2. Service Description"),
         QuaymarkDesktopWords::text(QStringLiteral("terms.section.service.body"),
                                    QStringLiteral("Quaymark is a local productivity tool for your Mac that helps you manage "
                                                   "applications, windows, browser tabs, files and common shortcuts. It relies on "
                                                   "capabilities that macOS provides, and some features only work after you grant "
                                                   "the permissions they need."),
                                    QStringLiteral("Quaymark is a local productivity tool for your computer that helps you manage "
                                                   "applications, windows, browser tabs, files and common shortcuts. It relies on "
                                                   "capabilities that your desktop provides, and some features work only where "
                                                   "the desktop offers what they need."))},
        {QuaymarkL10n::string("terms.section.privacy.title", "3. Privacy and Data"),
         QuaymarkDesktopWords::text(QStringLiteral("terms.section.privacy.body"),
                                    QStringLiteral("Your settings, window information, file information and application lists are "
                                                   "processed only on your Mac and are never uploaded. To show a browser tab's icon, "
                                                   "Quaymark may fetch the public icon of that tab's website."),
                                    QStringLiteral("Your settings, window information, file information and application lists are "
                                                   "processed only on this computer and are never uploaded. To show a browser tab's "
                                                   "icon, Quaymark may fetch the public icon of that tab's website."))},
        {QuaymarkL10n::string("terms.section.permissions.title", "4. System Permissions"),
         QuaymarkDesktopWords::text(QStringLiteral("terms.section.permissions.body"),
                                    QStringLiteral("Accessibility, Automation, file access and other system permissions are used only "
                                                   "to carry out actions that you start. You can turn them off at any time in System "
                                                   "Settings; the related features may then stop working."),
                                    QStringLiteral("What Quaymark reads and changes on your desktop (windows, files, applications and "
                                                   "the desktop's settings) is used only to carry out actions that you start. You can "
                                                   "turn each feature off at any time in Quaymark's settings."))},
        {QuaymarkL10n::string("terms.section.responsibility.title", "5. Your Responsibilities"),
         QuaymarkL10n::string("terms.section.responsibility.body",
                              "Use Quaymark only with devices, accounts and files you are authorised to access. "
                              "Do not use it to infringe the rights of others, damage systems or break the law, "
                              "and keep your own backups of important files.")},
        {QuaymarkL10n::string("terms.section.thirdParty.title", "6. Third-Party Content"),
         QuaymarkL10n::string("terms.section.thirdParty.body",
                              "Quaymark can open system applications, websites and other services; their "
                              "providers are responsible for that content. The open-source components Quaymark "
                              "uses are acknowledged on the Credits page of the settings window.")},
        {QuaymarkL10n::string("terms.section.disclaimer.title", "7. Disclaimer and Limitation of Liability"),
         QuaymarkL10n::string("terms.section.disclaimer.body",
                              "Quaymark is provided as is. We work on its stability, but cannot guarantee lasting "
                              "compatibility with every system version, application or website. To the extent "
                              "the law permits, you bear losses caused by mistakes, changes made by others, "
                              "system failures or events beyond reasonable control.")},
        {QuaymarkL10n::string("terms.section.updates.title", "8. Updates to These Terms"),
         QuaymarkL10n::string("terms.section.updates.body",
                              "When features or rules change materially, these terms are updated together with "
                              "Quaymark. Continuing to use an updated version means that you accept the revised "
                              "terms.")},
    };
}

const QString& ServiceTermsContent::updatedAt()
{
    static const QString date = QuaymarkL10n::string("terms.updatedAt", "July 19, 2026");
    return date;
}

ServiceTermsView::ServiceTermsView(QWidget* parent) : QDialog(parent)
{
    setFixedSize(700, 540);
    setWindowTitle(QuaymarkL10n::string("terms.title", "Quaymark Terms of Service"));
    const QuaymarkThemeColor& accent = QuaymarkThemeColors::accentLink();
    const QuaymarkThemeColor accentFill = QuaymarkThemeColors::accentLink().opacity(0.1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: icon tile, title with the local badge and the revision line, close button.
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 15, 20, 15);
    headerLayout->setSpacing(14);
    headerLayout->addWidget(
        new SymbolTile(QStringLiteral("shield.lefthalf.filled"), 18, accent, accentFill, 38, 10, header));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(5);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    m_title = new QLabel(QuaymarkL10n::string("terms.title", "Quaymark Terms of Service"), header);
    m_title->setFont(QuaymarkFont::system(17, QFont::DemiBold));
    titleLine->addWidget(m_title);
    auto* badge = new CapsuleLabel(QuaymarkL10n::string("terms.local", "Local"), accentFill, header);
    badge->setFont(QuaymarkFont::system(11, QFont::DemiBold));
    setForeground(badge, accent);
    titleLine->addWidget(badge);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    m_updated = new QLabel(QuaymarkL10n::format("terms.updated", "Updated: %@", ServiceTermsContent::updatedAt()),
                           header);
    m_updated->setFont(QuaymarkFont::system(12, QFont::Normal));
    setForeground(m_updated, QuaymarkSystemColors::secondaryLabel());
    texts->addWidget(m_updated);
    headerLayout->addLayout(texts);
    headerLayout->addStretch(1);
    auto* close = new CloseButton(header);
    m_close = close;
    headerLayout->addWidget(close);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    root->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    root->addWidget(divider);

    // Text area: the lead line and the scrolling sections in their rounded panel.
    auto* area = new QWidget(this);
    area->setAutoFillBackground(true);
    QuaymarkThemeBinding::setColor(area, QPalette::Window, QuaymarkSystemColors::label().opacity(0.02));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(20, 20, 20, 20);
    areaLayout->setSpacing(10);
    auto* lead = new QLabel(QuaymarkL10n::string("terms.readBeforeUse", "Read Before Using Quaymark"), area);
    lead->setFont(QuaymarkFont::system(12, QFont::DemiBold));
    setForeground(lead, QuaymarkSystemColors::secondaryLabel());
    areaLayout->addWidget(lead);

    auto* panel = new TextPanel(area);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget();
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(18, 18, 18, 18);
    contentLayout->setSpacing(18);
    const QuaymarkThemeColor bodyColor = QuaymarkSystemColors::label().opacity(0.82);
    for (const auto& section : ServiceTermsContent::sections()) {
        auto* block = new QVBoxLayout();
        block->setSpacing(6);
        auto* title = new QLabel(section.title, content);
        title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
        block->addWidget(title);
        auto* body = new QLabel(section.body, content);
        body->setWordWrap(true);
        body->setFont(QuaymarkFont::system(12.5, QFont::Normal));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setForeground(body, bodyColor);
        block->addWidget(body);
        contentLayout->addLayout(block);
        m_bodies.append(body);
    }
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    panelLayout->addWidget(m_scroll);
    areaLayout->addWidget(panel, 1);
    root->addWidget(area, 1);
    // QDialog already closes on Escape (reject); the close button does the same.
}

void ServiceTermsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QuaymarkThemeColors::contentBackground().resolve());
}

} // namespace quaymark
