#include "Views/Shortcuts/ShortcutEditorIconControls.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkInputChrome.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// Larger files are drawn at this size at most.
constexpr int kMaximumImageSide = 256;

QColor iconEditorSecondary(const QWidget* widget, double opacity = 0.55)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

QColor textIconColor(const QString& value)
{
    const QColor parsed(QStringLiteral("#") + value);
    if (value.size() == 6 && parsed.isValid())
        return parsed;
    return QColor(QStringLiteral("#") + QString::fromLatin1(ShortcutEditorDraft::kDefaultIconColor));
}

QString colorName(const QString& value)
{
    // One literal key per colour: the tables hold their names.
    if (value == u"3274DF")
        return QuaymarkL10n::string("shortcutEditor.icon.color.3274DF", "3274DF");
    if (value == u"258368")
        return QuaymarkL10n::string("shortcutEditor.icon.color.258368", "258368");
    if (value == u"B76126")
        return QuaymarkL10n::string("shortcutEditor.icon.color.B76126", "B76126");
    if (value == u"CA4D5E")
        return QuaymarkL10n::string("shortcutEditor.icon.color.CA4D5E", "CA4D5E");
    if (value == u"8159BA")
        return QuaymarkL10n::string("shortcutEditor.icon.color.8159BA", "8159BA");
    if (value == u"237F99")
        return QuaymarkL10n::string("shortcutEditor.icon.color.237F99", "237F99");
    if (value == u"656A73")
        return QuaymarkL10n::string("shortcutEditor.icon.color.656A73", "656A73");
    if (value == u"B44680")
        return QuaymarkL10n::string("shortcutEditor.icon.color.B44680", "B44680");
    return value;
}

// The named icon, or none (an empty space) when the icon set lacks it.
QIcon symbolIcon(const QString& name, double size, const QColor& color)
{
    if (!QuaymarkIcons::image(name, size))
        return QIcon();
    return QuaymarkIcons::icon(name, size, color);
}

std::optional<QImage> readImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaximumImageSide || size.height() > kMaximumImageSide))
        reader.setScaledSize(size.scaled(kMaximumImageSide, kMaximumImageSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// A 22-point colour dot; the chosen one carries a white check mark.
class IconColorButton final : public QAbstractButton {
public:
    IconColorButton(const QString& value, QWidget* parent) : QAbstractButton(parent), m_color(textIconColor(value))
    {
        setCheckable(true);
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(colorName(value));
        setAccessibleName(colorName(value));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
        if (isChecked()) {
            if (QuaymarkIcons::image(QStringLiteral("checkmark"), 11)) {
                const QPixmap check = QuaymarkIcons::pixmap(QStringLiteral("checkmark"), 11, Qt::white, devicePixelRatioF());
                const QSizeF size = check.deviceIndependentSize();
                painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), check);
            } else {
                QPainterPath tick;
                tick.moveTo(6.5, 11.5);
                tick.lineTo(9.5, 14.5);
                tick.lineTo(15.5, 8);
                painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
        }
    }

private:
    QColor m_color;
};

} // namespace

QString ShortcutEditorIconLook::fallbackSymbolFor(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("square.grid.3x2.fill");
    if (ShortcutKinds::webURL(trimmed))
        return QStringLiteral("globe");
    return QStringLiteral("link");
}

QImage ShortcutEditorIconLook::textIconImage(const QString& text, const QString& color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(textIconColor(color));
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.2, side * 0.2);
    const QString letters = ShortcutTextIcon::normalizedText(text);
    if (!letters.isEmpty()) {
        QFont font = QuaymarkFont::system(side * 0.42, QFont::DemiBold);
        font.setPixelSize(int(side * 0.42));
        // Shrunk until it fits within the square's inner 80 %.
        while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(letters) > side * 0.8)
            font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, letters);
    }
    return image;
}

ShortcutEditorIconView::ShortcutEditorIconView(int side, double cornerRadius, double symbolSize, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_symbolSize(symbolSize)
{
    setFixedSize(side, side);
}

void ShortcutEditorIconView::setLook(ShortcutEditorIconLook look, bool forceSymbol)
{
    m_look = std::move(look);
    m_forceSymbol = forceSymbol;
    update();
}

QString ShortcutEditorIconView::shown() const
{
    if (!m_forceSymbol && m_look.image)
        return QStringLiteral("image");
    if (m_forceSymbol || m_look.hasTarget)
        return QStringLiteral("symbol:") + m_look.fallbackSymbol;
    return QStringLiteral("placeholder");
}

void ShortcutEditorIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, m_cornerRadius, m_cornerRadius);
    const QString what = shown();
    if (what == u"image") {
        painter.setClipPath(clip);
        const QImage& image = *m_look.image;
        const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
        return;
    }
    if (what == u"placeholder") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(iconEditorSecondary(this, 0.12));
        painter.drawPath(clip);
        return;
    }
    const double size = m_forceSymbol ? m_symbolSize : std::min(area.width(), area.height()) * 0.6;
    const QPixmap symbol = QuaymarkIcons::image(m_look.fallbackSymbol, size)
                               ? QuaymarkIcons::pixmap(m_look.fallbackSymbol, size, iconEditorSecondary(this), devicePixelRatioF())
                               : QPixmap();
    if (symbol.isNull())
        return;
    const QSizeF drawn = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2), symbol);
}

QUrl ShortcutEditorIconControls::iconSearchURL()
{
    return QUrl(QStringLiteral("https://www.iconarchive.com/"));
}

ShortcutEditorIconControls::ShortcutEditorIconControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcutEditorIconControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeMenuRow());

    auto* previewRow = new QWidget(this);
    previewRow->setFixedHeight(88);
    auto* line = new QHBoxLayout(previewRow);
    line->setContentsMargins(58, 0, 0, 0);
    line->setSpacing(16);
    m_preview = new ShortcutEditorIconView(66, 13.2, 16, previewRow);
    m_preview->setObjectName(QStringLiteral("shortcutEditorIconPreview"));
    line->addWidget(m_preview, 0, Qt::AlignVCenter);
    m_textControls = makeTextControls();
    line->addWidget(m_textControls, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addWidget(previewRow);
    refresh();
}

QWidget* ShortcutEditorIconControls::makeMenuRow()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* label = new QLabel(QuaymarkL10n::string("shortcutEditor.icon", "Icon"), row);
    label->setFont(QuaymarkFont::system(14));
    label->setFixedWidth(42);
    line->addWidget(label, 0, Qt::AlignVCenter);

    m_menuButton = new QToolButton(row);
    m_menuButton->setObjectName(QStringLiteral("shortcutEditorIconMenu"));
    m_menuButton->setText(QuaymarkL10n::string("shortcutEditor.icon.configure", "Settings") + QStringLiteral("  \u25BE"));
    m_menuButton->setIcon(symbolIcon(QStringLiteral("photo"), 16, palette().color(QPalette::WindowText)));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setFixedHeight(32);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton { padding: 0 10px; border: 1px solid rgba(128,128,128,70); "
                                               "border-radius: 7px; } QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_menuButton);
    const QColor ink = palette().color(QPalette::WindowText);
    QAction* useImage = menu->addAction(symbolIcon(QStringLiteral("folder"), 16, ink),
                                        QuaymarkL10n::string("shortcutEditor.icon.useImage", "Use Image"));
    useImage->setObjectName(QStringLiteral("shortcutEditorUseImage"));
    QAction* useText = menu->addAction(symbolIcon(QStringLiteral("textformat"), 16, ink),
                                       QuaymarkL10n::string("shortcutEditor.icon.useText", "Use Text"));
    useText->setObjectName(QStringLiteral("shortcutEditorUseText"));
    menu->addSeparator();
    QAction* search = menu->addAction(symbolIcon(QStringLiteral("magnifyingglass"), 16, ink),
                                      QuaymarkL10n::string("shortcutEditor.icon.search", "Search High-Resolution Icons"));
    search->setObjectName(QStringLiteral("shortcutEditorIconSearch"));
    m_restore = menu->addAction(symbolIcon(QStringLiteral("arrow.counterclockwise"), 16, ink),
                                QuaymarkL10n::string("shortcutEditor.icon.reset", "Restore Default Icon"));
    m_restore->setObjectName(QStringLiteral("shortcutEditorIconReset"));
    connect(useImage, &QAction::triggered, this, &ShortcutEditorIconControls::chooseImageRequested);
    connect(useText, &QAction::triggered, this, &ShortcutEditorIconControls::textIconRequested);
    connect(search, &QAction::triggered, this, &ShortcutEditorIconControls::iconSearchRequested);
    connect(m_restore, &QAction::triggered, this, &ShortcutEditorIconControls::defaultIconRequested);
    m_menuButton->setMenu(menu);
    line->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

QWidget* ShortcutEditorIconControls::makeTextControls()
{
    auto* controls = new QWidget(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_textField = new QLineEdit(controls);
    m_textField->setObjectName(QStringLiteral("shortcutEditorIconText"));
    m_textField->setFrame(false);
    m_textField->setPlaceholderText(QuaymarkL10n::string("shortcutEditor.icon.text.placeholder", "Up to 2 CJK or 4 Latin characters"));
    m_textField->setTextMargins(9, 0, 9, 0);
    QPalette fieldPalette = m_textField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_textField->setPalette(fieldPalette);
    m_textField->installEventFilter(this);
    connect(m_textField, &QLineEdit::textEdited, this, &ShortcutEditorIconControls::iconTextEdited);
    auto* chrome = new QuaymarkInputChrome(m_textField, 7, controls);
    chrome->setFixedHeight(32);
    column->addWidget(chrome);

    auto* palette = new QWidget(controls);
    auto* dots = new QHBoxLayout(palette);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(12);
    for (const QString& value : ShortcutEditorDraft::iconColors()) {
        auto* button = new IconColorButton(value, palette);
        button->setObjectName(QStringLiteral("shortcutEditorColor") + value);
        connect(button, &QAbstractButton::clicked, this, [this, value] { Q_EMIT colorChosen(value); });
        dots->addWidget(button);
        m_colorButtons.append(button);
    }
    column->addWidget(palette);
    return controls;
}

bool ShortcutEditorIconControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textField && event->type() == QEvent::FocusOut)
        Q_EMIT iconTextFocusLeft();
    return QWidget::eventFilter(watched, event);
}

void ShortcutEditorIconControls::setDraft(const ShortcutEditorDraft& draft)
{
    const bool textChanged = draft.iconStyle == ShortcutIconStyle::text &&
                             (m_draft.iconStyle != ShortcutIconStyle::text || draft.iconText != m_draft.iconText ||
                              draft.iconColor != m_draft.iconColor);
    m_draft = draft;
    if (draft.iconStyle != ShortcutIconStyle::text) {
        const QString path = (draft.iconStyle == ShortcutIconStyle::custom ? draft.iconImagePath : draft.defaultIconImagePath).trimmed();
        loadImage(path);
    }
    if (draft.value.trimmed() != m_target) {
        m_target = draft.value.trimmed();
        lookUpTargetImage();
    }
    refresh();
    if (textChanged)
        Q_EMIT imageChanged();
}

void ShortcutEditorIconControls::loadImage(const QString& path)
{
    if (path == m_loadedPath)
        return;
    m_loadedPath = path;
    m_loadedImage.reset();
    if (path.isEmpty()) {
        m_loads.cancel(QStringLiteral("image"));
        Q_EMIT imageChanged();
        return;
    }
    m_loads.start<std::optional<QImage>>(QStringLiteral("image"), [path] { return readImage(path); },
                                         [this, path](std::optional<QImage> image) {
                                             if (path != m_loadedPath)
                                                 return;
                                             m_loadedImage = std::move(image);
                                             refresh();
                                             Q_EMIT imageChanged();
                                         });
}

std::optional<QImage> ShortcutEditorIconControls::draftImage() const
{
    if (m_draft.iconStyle == ShortcutIconStyle::text)
        return ShortcutEditorIconLook::textIconImage(m_draft.iconText, m_draft.iconColor, 132);
    if (m_loadedImage)
        return m_loadedImage;
    return m_targetImage;
}

void ShortcutEditorIconControls::lookUpTargetImage()
{
    m_targetImage.reset();
    ShortcutIconStore* store = ShortcutIconStore::shared();
    if (!store || m_target.isEmpty())
        return;
    if (m_followedStore != store) {
        m_followedStore = store;
        connect(store, &ShortcutIconStore::imagesLoaded, this, [this, store] {
            if (ShortcutIconStore::shared() != store || m_target.isEmpty() || m_targetImage)
                return;
            lookUpTargetImage();
            if (!m_targetImage)
                return;
            refresh();
            Q_EMIT imageChanged();
        });
    }
    m_targetImage = store->lookUpDefaultImage(m_target).image;
}

void ShortcutEditorIconControls::refresh()
{
    const bool text = m_draft.iconStyle == ShortcutIconStyle::text;
    m_textControls->setVisible(text);
    if (m_textField->text() != m_draft.iconText)
        m_textField->setText(m_draft.iconText);
    for (QWidget* widget : m_colorButtons)
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setChecked(button->objectName() == QStringLiteral("shortcutEditorColor") + m_draft.iconColor);
    m_restore->setEnabled(m_draft.iconStyle != ShortcutIconStyle::automatic);
    m_preview->setLook({draftImage(), ShortcutEditorIconLook::fallbackSymbolFor(m_draft.value), !m_draft.value.trimmed().isEmpty()});
}

} // namespace quaymark
