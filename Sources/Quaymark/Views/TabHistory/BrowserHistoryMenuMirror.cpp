#include "Views/TabHistory/BrowserHistoryMenuMirror.hpp"

#include <QAction>

namespace quaymark {

namespace {

// Function-key characters of the desktop's key equivalents.
constexpr char16_t kMirrorUpArrow = 0xF700;
constexpr char16_t kMirrorDownArrow = 0xF701;
constexpr char16_t kMirrorLeftArrow = 0xF702;
constexpr char16_t kMirrorRightArrow = 0xF703;
constexpr char16_t kMirrorHome = 0xF729;
constexpr char16_t kMirrorEnd = 0xF72B;
constexpr char16_t kMirrorPageUp = 0xF72C;
constexpr char16_t kMirrorPageDown = 0xF72D;

std::optional<char16_t> mirrorVirtualKeyCharacter(int virtualKey)
{
    switch (virtualKey) {
    case 36: return u'\r';
    case 48: return u'\t';
    case 51: return char16_t(0x7F);
    case 53: return char16_t(0x1B);
    case 115: return kMirrorHome;
    case 116: return kMirrorPageUp;
    case 119: return kMirrorEnd;
    case 121: return kMirrorPageDown;
    case 123: return kMirrorLeftArrow;
    case 124: return kMirrorRightArrow;
    case 125: return kMirrorDownArrow;
    case 126: return kMirrorUpArrow;
    default: return std::nullopt;
    }
}

std::optional<char16_t> mirrorGlyphCharacter(int glyph)
{
    switch (glyph) {
    case 12: return kMirrorPageUp;
    case 13: return kMirrorPageDown;
    case 27: return char16_t(0x1B);
    case 28: return kMirrorLeftArrow;
    case 29: return kMirrorRightArrow;
    case 30: return kMirrorUpArrow;
    case 31: return kMirrorDownArrow;
    default: return std::nullopt;
    }
}

// The Qt key of a key-equivalent character.
int mirrorQtKey(const QString& equivalent)
{
    if (equivalent.size() != 1)
        return 0;
    switch (equivalent.at(0).unicode()) {
    case u'\r': return Qt::Key_Return;
    case u'\t': return Qt::Key_Tab;
    case 0x7F: return Qt::Key_Backspace;
    case 0x1B: return Qt::Key_Escape;
    case kMirrorHome: return Qt::Key_Home;
    case kMirrorEnd: return Qt::Key_End;
    case kMirrorPageUp: return Qt::Key_PageUp;
    case kMirrorPageDown: return Qt::Key_PageDown;
    case kMirrorLeftArrow: return Qt::Key_Left;
    case kMirrorRightArrow: return Qt::Key_Right;
    case kMirrorDownArrow: return Qt::Key_Down;
    case kMirrorUpArrow: return Qt::Key_Up;
    default: return equivalent.toUpper().at(0).unicode();
    }
}

} // namespace

BrowserHistoryMenuActionTarget::BrowserHistoryMenuActionTarget(std::function<void()> action, std::function<void()> beforeAction,
                                                               QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_beforeAction(std::move(beforeAction))
{
}

void BrowserHistoryMenuActionTarget::run()
{
    if (m_beforeAction)
        m_beforeAction();
    if (m_action)
        m_action();
}

BrowserHistoryMenuMirror::BrowserHistoryMenuMirror(const QString& title, QWidget* parent) : DeferredMenu(title, parent) {}

void BrowserHistoryMenuMirror::add(const QList<BrowserHistoryMenuNode>& nodes, const NodeAction& onAction)
{
    for (const BrowserHistoryMenuNode& node : nodes) {
        if (node.isSeparator) {
            addSeparator();
            continue;
        }
        const QString title = node.title.isEmpty() ? QStringLiteral(" ") : node.title;
        if (!node.children.isEmpty()) {
            auto* submenu = new BrowserHistoryMenuMirror(title, this);
            submenu->setBeforeAction(m_beforeAction);
            submenu->add(node.children, onAction);
            QAction* item = addMenu(submenu);
            item->setEnabled(node.isEnabled);
            item->setCheckable(node.mark && !node.mark->isEmpty());
            item->setChecked(node.mark && !node.mark->isEmpty());
            continue;
        }
        QAction* item = addAction(title);
        item->setShortcut(keySequence(node.shortcut));
        item->setShortcutVisibleInContextMenu(true);
        item->setEnabled(node.isEnabled);
        const bool marked = node.mark && !node.mark->isEmpty();
        item->setCheckable(marked);
        item->setChecked(marked);
        // Disabled items get their target too; they just cannot be chosen.
        auto* target = new BrowserHistoryMenuActionTarget([onAction, node] { onAction(node); }, m_beforeAction, this);
        m_retainedTargets.append(target);
        connect(item, &QAction::triggered, target, &BrowserHistoryMenuActionTarget::run);
    }
}

void BrowserHistoryMenuMirror::clearMirroredItems()
{
    QList<QMenu*> submenus;
    for (QAction* item : actions()) {
        if (QMenu* submenu = item->menu(); submenu && submenu->parent() == this)
            submenus.append(submenu);
    }
    clear(); // deletes the items this menu owns
    for (QMenu* submenu : submenus)
        submenu->deleteLater();
    for (BrowserHistoryMenuActionTarget* target : std::as_const(m_retainedTargets))
        target->deleteLater();
    m_retainedTargets.clear();
}

QString BrowserHistoryMenuMirror::keyEquivalent(const std::optional<BrowserHistoryMenuShortcut>& shortcut)
{
    if (!shortcut)
        return {};
    if (!shortcut->character.isEmpty())
        return shortcut->character.toLower();
    if (shortcut->virtualKey) {
        if (const auto character = mirrorVirtualKeyCharacter(*shortcut->virtualKey))
            return QString(QChar(*character));
    }
    if (shortcut->glyph) {
        if (const auto character = mirrorGlyphCharacter(*shortcut->glyph))
            return QString(QChar(*character));
    }
    return {};
}

Qt::KeyboardModifiers BrowserHistoryMenuMirror::modifierMask(const std::optional<BrowserHistoryMenuShortcut>& shortcut)
{
    Qt::KeyboardModifiers mask;
    if (!shortcut)
        return mask;
    if (shortcut->modifiers & 1)
        mask |= Qt::ShiftModifier;
    if (shortcut->modifiers & 2)
        mask |= Qt::AltModifier;
    if (shortcut->modifiers & 4)
        mask |= Qt::MetaModifier;
    if (!(shortcut->modifiers & 8))
        mask |= Qt::ControlModifier;
    return mask;
}

QKeySequence BrowserHistoryMenuMirror::keySequence(const std::optional<BrowserHistoryMenuShortcut>& shortcut)
{
    const int key = mirrorQtKey(keyEquivalent(shortcut));
    if (key == 0)
        return {};
    return QKeySequence(QKeyCombination(modifierMask(shortcut), Qt::Key(key)));
}

} // namespace quaymark
