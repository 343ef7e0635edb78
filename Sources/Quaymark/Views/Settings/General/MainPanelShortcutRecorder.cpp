#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <utility>

namespace quaymark {

namespace {

// The border over the field; it takes no pointer events, so clicks reach the field.
class RecorderFocusBorder final : public QWidget {
public:
    explicit RecorderFocusBorder(MainPanelShortcutRecorder* owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = m_owner->borderColor();
        if (color.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = m_owner->borderWidth();
        QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double inset = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
    }

private:
    MainPanelShortcutRecorder* m_owner;
};

} // namespace

MainPanelShortcutRecorder::MainPanelShortcutRecorder(QString name, Storage storage, QuaymarkConfigurationStore& store,
                                                     platform::HotKeys* registrar, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_storage(storage)
    , m_store(&store)
    , m_registrar(registrar)
    , m_field(new ShortcutRecorderField(this))
    , m_border(new RecorderFocusBorder(this))
{
    setFixedSize(130, 34);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_field->setGeometry(rect());
    m_border->setGeometry(rect());
    m_border->raise();

    m_fieldInitialPlaceholder = m_field->placeholderText();
    const QString own = placeholder();
    connect(m_field, &ShortcutRecorderField::placeholderTextChanged, this, [this, own] {
        if (m_field->placeholderText() == m_fieldInitialPlaceholder)
            m_field->setPlaceholderText(own);
    });
    connect(m_field, &ShortcutRecorderField::editingStarted, this, [this] {
        suspendWhileRecording();
        QTimer::singleShot(0, this, [this] { setFocused(true); });
    });
    connect(m_field, &ShortcutRecorderField::editingFinished, this, [this] {
        resumeAfterRecording();
        QTimer::singleShot(0, this, [this] { setFocused(m_field->hasFocus()); });
    });
    connect(m_field, &ShortcutRecorderField::shortcutEdited, this,
            [this](std::optional<platform::HotKeyShortcut> shortcut) { this->store(shortcut); });
    if (m_registrar) {
        m_field->setShortcut(m_registrar->shortcut(m_name));
        connect(m_registrar, &platform::HotKeys::shortcutChanged, this, [this](const QString& changed) {
            if (changed == m_name && m_registrar && !m_suspended)
                m_field->setShortcut(m_registrar->shortcut(m_name));
        });
    }
    m_field->setPlaceholderText(own);
}

MainPanelShortcutRecorder::~MainPanelShortcutRecorder()
{
    resumeAfterRecording();
}

QString MainPanelShortcutRecorder::placeholder()
{
    return QuaymarkL10n::string("settings.panel.shortcut.placeholder", "Set");
}

QColor MainPanelShortcutRecorder::borderColor() const
{
    if (!m_isFocused)
        return Qt::transparent;
    QColor color = QuaymarkThemeColors::controlAccent().resolve();
    color.setAlphaF(color.alphaF() * 0.7);
    return color;
}

void MainPanelShortcutRecorder::store(std::optional<platform::HotKeyShortcut> shortcut)
{
    const std::optional<QByteArray> data = shortcut ? std::optional(shortcut->toStoredData()) : std::nullopt;
    if (m_store)
        m_store->updateConfiguration([storage = m_storage, data](QuaymarkConfiguration& c) { c.*storage = data; });
    m_suspended.reset();
    if (m_registrar)
        m_registrar->setShortcut(m_name, shortcut);
}

void MainPanelShortcutRecorder::suspendWhileRecording()
{
    if (!m_registrar || m_suspended)
        return;
    const auto current = m_registrar->shortcut(m_name);
    if (!current)
        return;
    m_suspended = current;
    m_registrar->setShortcut(m_name, std::nullopt);
}

void MainPanelShortcutRecorder::resumeAfterRecording()
{
    const auto suspended = std::exchange(m_suspended, std::nullopt);
    if (suspended && m_registrar)
        m_registrar->setShortcut(m_name, suspended);
}

void MainPanelShortcutRecorder::setFocused(bool focused)
{
    if (m_isFocused == focused)
        return;
    m_isFocused = focused;
    m_border->update();
}

} // namespace quaymark
