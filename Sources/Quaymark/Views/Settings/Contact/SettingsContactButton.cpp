#include "Views/Settings/Contact/SettingsContactButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/SettingsMenuPanelAnchor.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#ifndef QUAYMARK_SUPPORT_EMAIL
#define QUAYMARK_SUPPORT_EMAIL "support@quaymark.app"
#endif
#ifndef QUAYMARK_SUPPORT_MESSAGING_ID
#define QUAYMARK_SUPPORT_MESSAGING_ID "QuaymarkApp"
#endif

namespace quaymark {

namespace SettingsContactChannels {
QString supportEmail()
{
    return QStringLiteral(QUAYMARK_SUPPORT_EMAIL);
}
QString weChatID()
{
    return QStringLiteral(QUAYMARK_SUPPORT_MESSAGING_ID);
}
} // namespace SettingsContactChannels

namespace {

// Images larger than this are not the QR code we ship.
constexpr qint64 maximumImageBytes = 4 * 1024 * 1024;

QImage resourceImage(const QString& name, const QString& extension, const QSize& size)
{
    const QString file = QuaymarkResources::path(name, extension);
    if (file.isEmpty() || QFileInfo(file).size() > maximumImageBytes)
        return {};
    QImageReader reader(file);
    if (size.isValid())
        reader.setScaledSize(reader.size().isValid() ? reader.size().scaled(size, Qt::KeepAspectRatio) : size);
    return reader.read();
}

QPixmap tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return {};
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&copy);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(copy.rect(), color);
    return QPixmap::fromImage(copy);
}

// A rounded panel: the fill and a hairline border drawn inside the shape.
class RoundedPanel final : public QWidget {
public:
    RoundedPanel(double radius, const QuaymarkThemeColor& fill, const QuaymarkThemeColor& border, double borderWidth)
        : m_radius(radius)
        , m_fill(fill)
        , m_border(border)
        , m_borderWidth(borderWidth)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double inset = m_borderWidth / 2;
        const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setPen(QPen(m_border.resolve(), m_borderWidth));
        p.setBrush(m_fill.resolve());
        p.drawRoundedRect(shape, m_radius, m_radius);
    }

private:
    double m_radius;
    QuaymarkThemeColor m_fill;
    QuaymarkThemeColor m_border;
    double m_borderWidth;
};

// The popup's root: Escape asks the owner to close it.
class ContactPopup final : public QWidget {
public:
    std::function<void()> escape;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && escape) {
            escape();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        p.setPen(QPen(QuaymarkThemeColors::menuBorder().resolve(), 0.75));
        p.setBrush(QuaymarkThemeColors::menuBackground().resolve());
        p.drawRoundedRect(shape, 12, 12);
    }
};

// A circle of the selection fill behind a 56-point icon frame.
class IconCircle final : public QWidget {
public:
    explicit IconCircle(QPixmap icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QuaymarkThemeColors::selectionFill().resolve());
        p.drawEllipse(rect());
        if (m_icon.isNull())
            return;
        const QSizeF size = m_icon.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_icon);
    }

private:
    QPixmap m_icon;
};

} // namespace

SettingsContactCopyLink::SettingsContactCopyLink(const QString& title, const QString& value, QWidget* parent)
    : QToolButton(parent)
    , m_title(title)
    , m_value(value)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(20);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPointSizeF(12.5);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, QuaymarkThemeColors::accentLink().resolve());
    setPalette(palette);
    connect(this, &QToolButton::clicked, this, &SettingsContactCopyLink::copy);
    refresh();
}

void SettingsContactCopyLink::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        m_copied = false;
        refresh();
        return;
    }
    clipboard->clear();
    clipboard->setText(m_value);
    m_copied = clipboard->text() == m_value;
    refresh();
}

void SettingsContactCopyLink::refresh()
{
    setText(m_copied ? QuaymarkL10n::string(QStringLiteral("common.copied"), QStringLiteral("Copied")) : m_title);
}

SettingsContactButton::SettingsContactButton(QString weChatID, QString address, QuaymarkLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_weChatID(std::move(weChatID))
    , m_address(std::move(address))
    , m_language(language)
{
    setObjectName(QStringLiteral("settings.contactButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new SettingsDesignSecondaryButton(QuaymarkL10n::string(QStringLiteral("about.contact"), QStringLiteral("Contact Us")));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    m_anchor = new SettingsMenuPanelAnchor(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { setShowsContact(true); });
    connect(m_anchor, &SettingsMenuPanelAnchor::dismissed, this, [this] {
        m_showsContact = false;
    });
}

SettingsContactButton::~SettingsContactButton() = default;

void SettingsContactButton::setShowsContact(bool shows)
{
    if (m_showsContact == shows)
        return;
    m_showsContact = shows;
    if (shows)
        m_anchor->setContent(popup());
    m_anchor->setPresented(shows);
}

QWidget* SettingsContactButton::popupContent() const
{
    return m_showsContact ? m_anchor->content() : nullptr;
}

QWidget* SettingsContactButton::popup() const
{
    auto* root = new ContactPopup;
    root->setObjectName(QStringLiteral("contact.popup"));
    root->setFocusPolicy(Qt::StrongFocus);
    root->escape = [self = QPointer(const_cast<SettingsContactButton*>(this))] {
        if (self)
            self->setShowsContact(false);
    };
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignTop);
    if (m_language == QuaymarkLanguage::simplifiedChinese)
        layout->addWidget(weChatContact(), 0, Qt::AlignTop);
    layout->addWidget(emailContact(), 0, Qt::AlignTop);
    return root;
}

QWidget* SettingsContactButton::contactValue(const QString& value, const QPixmap& icon)
{
    auto* block = new QWidget;
    block->setFixedSize(184, 176);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* circle = new IconCircle(icon);
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("contact.value"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    // One line: shrink to 85 % before eliding.
    const QFontMetrics full(font);
    if (full.horizontalAdvance(value) > block->width()) {
        font.setPixelSize(12); // 85 % of 14, rounded to whole pixels
    }
    text->setFont(font);
    text->setText(QFontMetrics(font).elidedText(value, Qt::ElideRight, block->width()));
    text->setToolTip(value);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return block;
}

QWidget* SettingsContactButton::contactCard(const QString& objectName, const QString& title, const QString& copyTitle,
                                            const QString& copyValue, QWidget* content)
{
    auto* card = new RoundedPanel(10, QuaymarkThemeColors::cardBackground(), QuaymarkThemeColors::border(), 1);
    card->setObjectName(objectName);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    heading->setFont(font);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addWidget(new SettingsContactCopyLink(copyTitle, copyValue), 0, Qt::AlignHCenter);
    return card;
}

QWidget* SettingsContactButton::weChatContact() const
{
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QImage qr = resourceImage(QStringLiteral("SupportWeChatQR"), QStringLiteral("jpg"), QSize(184 * 2, 176 * 2));
    if (!qr.isNull()) {
        auto* image = new QLabel;
        image->setObjectName(QStringLiteral("contact.qr"));
        image->setFixedSize(184, 176);
        QPixmap pixmap = QPixmap::fromImage(qr.scaled(QSize(184, 176) * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(2);
        image->setPixmap(pixmap);
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
    }
    auto* separator = new QWidget;
    separator->setFixedSize(1, 140);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, QuaymarkThemeColors::menuBorder().resolve());
    separator->setPalette(palette);
    layout->addWidget(separator, 0, Qt::AlignVCenter);
    QPixmap glyph = tinted(resourceImage(QStringLiteral("wechat-outline"), QStringLiteral("svg"), QSize(60, 60)),
                           QuaymarkThemeColors::accentLink().resolve());
    if (!glyph.isNull()) {
        glyph = glyph.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        glyph.setDevicePixelRatio(2);
    }
    layout->addWidget(contactValue(m_weChatID, glyph));
    return contactCard(weChatCardID, QuaymarkL10n::string(QStringLiteral("about.contact.wechat"), QStringLiteral("WeChat")),
                       QuaymarkL10n::string(QStringLiteral("about.contact.wechat.copy"), QStringLiteral("Copy WeChat ID")),
                       m_weChatID, content);
}

QWidget* SettingsContactButton::emailContact() const
{
    QPixmap mail;
    if (QuaymarkIcons::image(QStringLiteral("mail"), 28))
        mail = QuaymarkIcons::pixmap(QStringLiteral("mail"), 28, QuaymarkThemeColors::accentLink().resolve(), 2.0);
    return contactCard(emailCardID, QuaymarkL10n::string(QStringLiteral("about.contact.email"), QStringLiteral("Email")),
                       QuaymarkL10n::string(QStringLiteral("about.contact.email.copy"), QStringLiteral("Copy Email Address")),
                       m_address, contactValue(m_address, mail));
}

} // namespace quaymark
