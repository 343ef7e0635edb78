#include "Support/Settings/ShortcutRecorderField.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <utility>

namespace quaymark {

using platform::HotKeyShortcut;

namespace {

// With Shift held a keyboard reports the shifted symbol; the stored form names the key under it
// (a US layout's pairs).
constexpr std::array<std::pair<Qt::Key, Qt::Key>, 21> shiftedSymbols{{
    {Qt::Key_Exclam, Qt::Key_1},     {Qt::Key_At, Qt::Key_2},          {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},     {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},  {Qt::Key_Asterisk, Qt::Key_8},    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0}, {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight}, {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash}, {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
}};

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
           || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L
           || key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

bool isFunctionKey(Qt::Key key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F20;
}

constexpr Qt::KeyboardModifiers recordedModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

QString initialPlaceholder()
{
    return QuaymarkL10n::string("settings.shortcutRecorder.placeholder", "Record Shortcut");
}

} // namespace

ShortcutRecorderField::ShortcutRecorderField(QWidget* parent)
    : QWidget(parent)
    , m_initialPlaceholder(initialPlaceholder())
    , m_placeholder(m_initialPlaceholder)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::PointingHandCursor);
}

void ShortcutRecorderField::setShortcut(std::optional<HotKeyShortcut> shortcut)
{
    if (m_shortcut == shortcut)
        return;
    m_shortcut = shortcut;
    update();
}

void ShortcutRecorderField::setPlaceholderText(const QString& text)
{
    if (m_placeholder == text)
        return;
    m_placeholder = text;
    update();
    Q_EMIT placeholderTextChanged();
}

QString ShortcutRecorderField::displayText() const
{
    if (m_recording && m_heldModifiers)
        return QKeySequence(QKeyCombination(m_heldModifiers, Qt::Key_unknown)).toString(QKeySequence::NativeText);
    if (m_shortcut && !m_recording)
        return displayText(*m_shortcut);
    return m_placeholder;
}

QString ShortcutRecorderField::displayText(const HotKeyShortcut& shortcut)
{
    const auto combination = shortcut.toQt();
    if (!combination)
        return QStringLiteral("?");
    return QKeySequence(*combination).toString(QKeySequence::NativeText);
}

QRect ShortcutRecorderField::clearMarkRect() const
{
    if (!m_shortcut || m_recording)
        return {};
    return QRect(width() - 24, (height() - 16) / 2, 16, 16);
}

std::optional<HotKeyShortcut> ShortcutRecorderField::shortcutFor(QKeyCombination combination)
{
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & recordedModifiers;
    Qt::Key key = combination.key();
    if (modifiers & Qt::ShiftModifier)
        for (const auto& [shifted, base] : shiftedSymbols)
            if (key == shifted)
                key = base;
    // Without Command, Option or Control a global shortcut would take a plain key from every program.
    if (!isFunctionKey(key) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    return HotKeyShortcut::fromQt(QKeyCombination(modifiers, key));
}

void ShortcutRecorderField::edit(std::optional<HotKeyShortcut> shortcut)
{
    m_shortcut = shortcut;
    update();
    Q_EMIT shortcutEdited(shortcut);
}

bool ShortcutRecorderField::event(QEvent* event)
{
    // While recording, the window's own shortcuts must not take the keys.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorderField::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & recordedModifiers;
    if (isModifierKey(key)) {
        m_heldModifiers = modifiers;
        update();
        return;
    }
    m_heldModifiers = {};
    if (!modifiers && key == Qt::Key_Escape) {
        clearFocus();
        return;
    }
    if (!modifiers && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        if (m_shortcut)
            edit(std::nullopt);
        clearFocus();
        return;
    }
    const QKeyCombination combination(modifiers, static_cast<Qt::Key>(key));
    const auto recorded = shortcutFor(combination);
    if (!recorded) {
        update();
        Q_EMIT keyRefused(combination);
        return;
    }
    if (recorded != m_shortcut)
        edit(recorded);
    clearFocus();
}

void ShortcutRecorderField::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    m_heldModifiers = event->modifiers() & recordedModifiers;
    update();
}

void ShortcutRecorderField::mousePressEvent(QMouseEvent* event)
{
    // The press gave the field focus first, so recording has just begun: a press on the mark
    // removes the shortcut and ends it.
    const QRect mark(width() - 24, (height() - 16) / 2, 16, 16);
    if (event->button() == Qt::LeftButton && m_shortcut && mark.adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
        event->accept();
        edit(std::nullopt);
        clearFocus();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ShortcutRecorderField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_recording)
        return;
    m_recording = true;
    m_heldModifiers = {};
    setPlaceholderText(QuaymarkL10n::string("settings.shortcutRecorder.recording", "Type Shortcut"));
    update();
    Q_EMIT editingStarted();
}

void ShortcutRecorderField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!m_recording)
        return;
    m_recording = false;
    m_heldModifiers = {};
    setPlaceholderText(m_initialPlaceholder);
    update();
    Q_EMIT editingFinished();
}

void ShortcutRecorderField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QuaymarkThemeColors::controlBorder().resolve(), 0.75));
    p.setBrush(QuaymarkThemeColors::menuBackground().resolve());
    p.drawRoundedRect(bounds, 10, 10);

    const bool showsValue = m_shortcut && !m_recording;
    const QColor text = showsValue || (m_recording && m_heldModifiers) ? QuaymarkSystemColors::label().opacity(0.88).resolve()
                                                                       : QuaymarkSystemColors::secondaryLabel().resolve();
    const QRect clear = clearMarkRect();
    QRectF textRect = QRectF(rect()).adjusted(10, 0, -10, 0);
    if (!clear.isEmpty())
        textRect.setRight(clear.left() - 2);
    p.setPen(text);
    p.setFont(font());
    p.drawText(textRect, Qt::AlignCenter, QFontMetricsF(font()).elidedText(displayText(), Qt::ElideRight, textRect.width()));

    if (!clear.isEmpty()) {
        const QColor mark = QuaymarkSystemColors::secondaryLabel().resolve();
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(QRectF(clear).adjusted(1, 1, -1, -1));
        p.setPen(QPen(QuaymarkThemeColors::menuBackground().resolve(), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = QRectF(clear).adjusted(5, 5, -5, -5);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

} // namespace quaymark
