#include "Views/QuickSwitches/KeyboardScreenCleanModeOverlay.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace quaymark {

namespace {

constexpr int kExitButtonHeight = 38;
constexpr int kExitIconPointSize = 15;
constexpr int kExitIconFrame = 16;
constexpr int kExitLabelSpacing = 6;
constexpr int kExitCapsulePadding = 12;

QFont exitLabelFont()
{
    QFont font;
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

KeyboardScreenCleanModeExitButton::KeyboardScreenCleanModeExitButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    quaymarkTip(this, [this] {
        return m_isConfirmingExit ? QuaymarkL10n::text(QStringLiteral("cleanMode.exit.confirmHelp"), QStringLiteral("Confirm Exit Cleaning Mode"))
                                  : QuaymarkL10n::text(QStringLiteral("cleanMode.exit.help"), QStringLiteral("Exit Cleaning Mode"));
    });
    setAccessibleName(QuaymarkL10n::text(QStringLiteral("cleanMode.exit.help"), QStringLiteral("Exit Cleaning Mode")));
    connect(this, &QAbstractButton::clicked, this, &KeyboardScreenCleanModeExitButton::clicked);
    resize(sizeHint());
}

QString KeyboardScreenCleanModeExitButton::label() const
{
    return QuaymarkL10n::text(QStringLiteral("cleanMode.exit.confirm"), QStringLiteral("Exit?"));
}

QSize KeyboardScreenCleanModeExitButton::sizeHint() const
{
    if (!m_isConfirmingExit)
        return {kExitButtonHeight, kExitButtonHeight};
    const int text = QFontMetrics(exitLabelFont()).horizontalAdvance(label());
    return {kExitCapsulePadding + kExitIconFrame + kExitLabelSpacing + text + kExitCapsulePadding, kExitButtonHeight};
}

void KeyboardScreenCleanModeExitButton::clicked()
{
    if (!m_isConfirmingExit) {
        m_isConfirmingExit = true;
        resize(sizeHint());
        updateGeometry();
        update();
        Q_EMIT armed();
        return;
    }
    Q_EMIT exitRequested();
}

void KeyboardScreenCleanModeExitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPixmap icon = QuaymarkIcons::catalogue().pixmap(QStringLiteral("rectangle.portrait.and.arrow.forward"), kExitIconPointSize, Qt::black,
                                                           devicePixelRatioF());
    const auto drawIcon = [&](const QRectF& frame) {
        if (icon.isNull())
            return;
        const QSizeF size = icon.deviceIndependentSize();
        painter.drawPixmap(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size), icon, QRectF(icon.rect()));
    };
    if (!m_isConfirmingExit) {
        painter.drawEllipse(bounds);
        drawIcon(QRectF(bounds.center() - QPointF(kExitIconFrame / 2.0, kExitIconFrame / 2.0), QSizeF(kExitIconFrame, kExitIconFrame)));
        return;
    }
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    const QRectF iconFrame(kExitCapsulePadding, (bounds.height() - kExitIconFrame) / 2, kExitIconFrame, kExitIconFrame);
    drawIcon(iconFrame);
    painter.setPen(Qt::black);
    painter.setFont(exitLabelFont());
    painter.drawText(QRectF(iconFrame.right() + kExitLabelSpacing, 0, bounds.width(), bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

KeyboardScreenCleanModeOverlay::KeyboardScreenCleanModeOverlay(QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , m_screen(screen)
    , m_exitButton(new KeyboardScreenCleanModeExitButton(this))
{
    setWindowTitle(windowTitle);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(false);
    connect(m_exitButton, &KeyboardScreenCleanModeExitButton::armed, this, &KeyboardScreenCleanModeOverlay::placeButton);
    createWinId();
    if (screen) {
        if (QWindow* window = windowHandle())
            window->setScreen(screen);
        setGeometry(screen->geometry());
    }
    placeButton();
}

void KeyboardScreenCleanModeOverlay::closeQuietly()
{
    m_closedBySystem = nullptr;
    close();
}

void KeyboardScreenCleanModeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void KeyboardScreenCleanModeOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void KeyboardScreenCleanModeOverlay::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (auto closed = std::exchange(m_closedBySystem, nullptr))
        closed();
}

void KeyboardScreenCleanModeOverlay::placeButton()
{
    const QSize size = m_exitButton->sizeHint();
    m_exitButton->setGeometry(width() - kButtonRightMargin - size.width(), height() - kButtonBottomMargin - size.height(), size.width(),
                              size.height());
}

} // namespace quaymark
