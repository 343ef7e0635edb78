#include "Views/Settings/Credits/OpenSourceLicenseView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QString licenseColorCss(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QColor licenseWithAlpha(QColor color, double factor)
{
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

} // namespace

OpenSourceLicenseView::OpenSourceLicenseView(OpenSourceLicense license, QWidget* parent)
    : QWidget(parent)
    , m_license(std::move(license))
{
    setObjectName(QStringLiteral("settings.licenseSheet"));
    setFixedSize(700, 540);
    const QColor accent = QuaymarkThemeColors::accentLink().resolve();
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();
    const QColor secondary = QuaymarkThemeColors::secondaryText().resolve();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 15, 20, 15);
    header->setSpacing(14);
    auto* tile = new QLabel;
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(QuaymarkIcons::pixmap(m_license.sheetIcon, 18, accent, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(licenseColorCss(licenseWithAlpha(accent, 0.10))));
    header->addWidget(tile);

    auto* names = new QVBoxLayout;
    names->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new QLabel(m_license.title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    titleRow->addWidget(m_title);
    auto* badge = new QLabel(m_license.licenseName);
    badge->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: %1; background: %2; border-radius: 8px;"
                                        " padding: 3px 7px;")
                             .arg(licenseColorCss(accent), licenseColorCss(licenseWithAlpha(accent, 0.10))));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    auto* copyright = new QLabel(m_license.copyright);
    copyright->setTextFormat(Qt::PlainText);
    copyright->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(licenseColorCss(secondary)));
    names->addWidget(copyright);
    header->addLayout(names, 1);

    auto* homepage = new SettingsDesignSecondaryButton(
        QuaymarkL10n::string(QStringLiteral("license.projectHomepage"), QStringLiteral("Project Homepage")) + QStringLiteral(" ↗"));
    homepage->setFocusPolicy(Qt::NoFocus);
    connect(homepage, &QAbstractButton::clicked, this, [url = m_license.sourceURL] { QDesktopServices::openUrl(url); });
    m_homepage = homepage;
    header->addWidget(homepage);

    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("license.close"));
    close->setFixedSize(28, 28);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(QIcon(QuaymarkIcons::pixmap(QStringLiteral("xmark"), 11, primary, devicePixelRatioF())));
    close->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 14px; }")
                             .arg(licenseColorCss(licenseWithAlpha(primary, 0.06))));
    const QString closeTip = QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close"));
    close->setToolTip(closeTip);
    close->setAccessibleName(closeTip);
    connect(close, &QToolButton::clicked, this, &OpenSourceLicenseView::dismissed);
    m_close = close;
    header->addWidget(close);
    root->addLayout(header);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(licenseColorCss(QuaymarkThemeColors::dividerOverlay().resolve())));
    root->addWidget(divider);

    auto* textSection = new QWidget;
    textSection->setObjectName(QStringLiteral("license.textSection"));
    textSection->setStyleSheet(QStringLiteral("#license\\.textSection { background: %1; }").arg(licenseColorCss(licenseWithAlpha(primary, 0.02))));
    auto* textLayout = new QVBoxLayout(textSection);
    textLayout->setContentsMargins(20, 20, 20, 20);
    textLayout->setSpacing(10);
    auto* caption = new QLabel(QuaymarkL10n::string(QStringLiteral("license.originalText"), QStringLiteral("Original License Text")));
    caption->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(licenseColorCss(secondary)));
    textLayout->addWidget(caption);
    m_text = new QPlainTextEdit;
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11.5);
    m_text->setFont(mono);
    m_text->document()->setDocumentMargin(18);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; }")
                              .arg(licenseColorCss(QuaymarkThemeColors::textPanelBackground().resolve()),
                                   licenseColorCss(licenseWithAlpha(primary, 0.82)), licenseColorCss(licenseWithAlpha(primary, 0.08))));
    m_text->setPlainText(m_license.text());
    textLayout->addWidget(m_text, 1);
    root->addWidget(textSection, 1);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &OpenSourceLicenseView::dismissed);
}

void OpenSourceLicenseView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QuaymarkThemeColors::contentBackground().resolve());
}

} // namespace quaymark
