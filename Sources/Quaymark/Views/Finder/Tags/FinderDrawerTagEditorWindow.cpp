#include "Views/Finder/Tags/FinderDrawerTagEditorWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QColor tagLabelColor(int labelNumber)
{
    const QColor color = FinderDrawerColorTags::labelColor(labelNumber);
    return color.isValid() ? color : QColor(0xC7, 0xC7, 0xCC);
}

// A round colour swatch, ringed while chosen.
class TagColorSwatch final : public QToolButton {
public:
    TagColorSwatch(const FinderDrawerTagColorChoice& choice, QWidget* parent) : QToolButton(parent), m_color(tagLabelColor(choice.labelNumber))
    {
        setCheckable(true);
        setFixedSize(26, 26);
        setToolTip(choice.name);
        setAccessibleName(choice.name);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(area);
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QColor m_color;
};

QLabel* editorTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    title->setFont(font);
    return title;
}

} // namespace

FinderDrawerTagEditorWindow::FinderDrawerTagEditorWindow(FinderDrawerTagEditorMode mode, QList<FinderDrawerTagColorChoice> colors,
                                                         Callbacks callbacks, int selectedLabelNumber,
                                                         QList<FinderDrawerTagEditorTag> managedTags, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_colors(std::move(colors)), m_callbacks(std::move(callbacks)),
      m_selectedLabelNumber(selectedLabelNumber), m_managedTags(std::move(managedTags))
{
    setObjectName(QStringLiteral("FinderDrawerTagEditorWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    if (m_mode == FinderDrawerTagEditorMode::create)
        buildCreate(layout);
    else
        buildManage(layout);
}

QWidget* FinderDrawerTagEditorWindow::colorPicker(int selected, const std::function<void(int)>& chosen, QWidget* parent)
{
    auto* picker = new QWidget(parent);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (const FinderDrawerTagColorChoice& choice : m_colors) {
        auto* swatch = new TagColorSwatch(choice, picker);
        swatch->setChecked(choice.labelNumber == selected);
        group->addButton(swatch, choice.labelNumber);
        row->addWidget(swatch);
    }
    row->addStretch();
    connect(group, &QButtonGroup::idClicked, picker, [chosen](int labelNumber) { chosen(labelNumber); });
    return picker;
}

void FinderDrawerTagEditorWindow::buildCreate(QVBoxLayout* layout)
{
    layout->addWidget(editorTitle(QuaymarkL10n::string(QStringLiteral("finder.tag.new"), QStringLiteral("New Tag")), this));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("tagName"));
    m_name->setPlaceholderText(QuaymarkL10n::string(QStringLiteral("finder.tag.namePlaceholder"), QStringLiteral("Tag Name")));
    m_name->setMinimumHeight(32);
    layout->addWidget(m_name);
    connect(m_name, &QLineEdit::returnPressed, this, &FinderDrawerTagEditorWindow::create);

    layout->addWidget(colorPicker(m_selectedLabelNumber, [this](int labelNumber) { m_selectedLabelNumber = labelNumber; }, this));
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.tag.cancel"), QStringLiteral("Cancel")), this);
    auto* create = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.tag.create"), QStringLiteral("Create")), this);
    create->setObjectName(QStringLiteral("createTag"));
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
    connect(create, &QPushButton::clicked, this, &FinderDrawerTagEditorWindow::create);
    m_name->setFocus();
}

void FinderDrawerTagEditorWindow::buildManage(QVBoxLayout* layout)
{
    layout->addWidget(editorTitle(QuaymarkL10n::string(QStringLiteral("finder.tag.manage"), QStringLiteral("Manage Tags")), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    fillManagedRows();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* done = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.tag.done"), QStringLiteral("Done")), this);
    done->setDefault(true);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
}

void FinderDrawerTagEditorWindow::fillManagedRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_managedTags.isEmpty()) {
        m_rows->addWidget(new QLabel(
            QuaymarkL10n::string(QStringLiteral("finder.tag.noCustomTags"), QStringLiteral("No Custom Tags")), this));
    }
    for (const FinderDrawerTagEditorTag& tag : m_managedTags) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("managedTag"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLineEdit(tag.name, row);
        name->setObjectName(QStringLiteral("managedTagName"));
        line->addWidget(name, 1);
        const QString oldName = tag.name;
        line->addWidget(colorPicker(tag.labelNumber, [this, oldName, name](int labelNumber) {
            updateTag(oldName, name->text(), labelNumber);
        }, row));
        auto* remove = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.tag.delete"), QStringLiteral("Delete")), row);
        line->addWidget(remove);
        connect(name, &QLineEdit::editingFinished, this, [this, oldName, name, labelNumber = tag.labelNumber] {
            updateTag(oldName, name->text(), labelNumber);
        });
        connect(remove, &QPushButton::clicked, this, [this, oldName] { deleteTag(oldName); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch();
}

void FinderDrawerTagEditorWindow::setTypedName(const QString& name)
{
    if (m_name)
        m_name->setText(name);
}

void FinderDrawerTagEditorWindow::selectLabelNumber(int labelNumber)
{
    m_selectedLabelNumber = labelNumber;
}

void FinderDrawerTagEditorWindow::create()
{
    const QString name = m_name ? m_name->text().trimmed() : QString();
    if (name.isEmpty())
        return;
    if (m_callbacks.onCreate)
        m_callbacks.onCreate(name, m_selectedLabelNumber);
    if (m_callbacks.onClose)
        m_callbacks.onClose();
}

void FinderDrawerTagEditorWindow::deleteTag(const QString& name)
{
    const auto removed = m_managedTags.removeIf([&](const FinderDrawerTagEditorTag& tag) { return tag.name == name; });
    if (removed == 0)
        return;
    if (m_callbacks.onDelete)
        m_callbacks.onDelete(name);
    fillManagedRows();
}

void FinderDrawerTagEditorWindow::updateTag(const QString& oldName, const QString& newName, int labelNumber)
{
    const QString trimmed = newName.trimmed();
    auto found = std::find_if(m_managedTags.begin(), m_managedTags.end(),
                              [&](const FinderDrawerTagEditorTag& tag) { return tag.name == oldName; });
    if (found == m_managedTags.end() || trimmed.isEmpty())
        return;
    // A name another tag has already is refused: names are the tags' identities.
    if (trimmed != oldName && std::any_of(m_managedTags.cbegin(), m_managedTags.cend(),
                                          [&](const FinderDrawerTagEditorTag& tag) { return tag.name == trimmed; }))
        return;
    if (found->name == trimmed && found->labelNumber == labelNumber)
        return;
    found->name = trimmed;
    found->labelNumber = labelNumber;
    if (m_callbacks.onUpdate)
        m_callbacks.onUpdate(oldName, trimmed, labelNumber);
    fillManagedRows();
}

} // namespace quaymark
