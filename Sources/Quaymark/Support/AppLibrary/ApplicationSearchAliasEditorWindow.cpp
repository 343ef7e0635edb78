#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

ApplicationSearchAliasEditorWindow::ApplicationSearchAliasEditorWindow(const QString& appName, const QString& currentAlias,
                                                                       std::function<void()> onCancel,
                                                                       std::function<void(const QString&)> onSave, QWidget* parent)
    : QWidget(parent), m_onCancel(std::move(onCancel)), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("ApplicationSearchAliasEditorWindow"));
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(8);

    m_title = new QLabel(QuaymarkL10n::format(QStringLiteral("appAlias.title"),
                                              QStringLiteral("Search Aliases for \"%@\""), appName),
                         this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);

    m_description = new QLabel(QuaymarkL10n::format(QStringLiteral("appAlias.description"),
                                                    QStringLiteral("Words that find \"%@\" in the drawer's search, separated by spaces."),
                                                    appName),
                               this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    m_field = new QLineEdit(currentAlias, this);
    m_field->setPlaceholderText(QuaymarkL10n::string(QStringLiteral("appAlias.placeholder"), QStringLiteral("Aliases")));
    m_field->setClearButtonEnabled(true);
    layout->addWidget(m_field);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), this);
    m_done = new QPushButton(QuaymarkL10n::string(QStringLiteral("appAlias.done"), QStringLiteral("Done")), this);
    m_done->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &ApplicationSearchAliasEditorWindow::cancel);
    connect(m_done, &QPushButton::clicked, this, &ApplicationSearchAliasEditorWindow::save);
    setFocusProxy(m_field);
}

void ApplicationSearchAliasEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // The field passes Return and Escape on.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        save();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ApplicationSearchAliasEditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void ApplicationSearchAliasEditorWindow::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

void ApplicationSearchAliasEditorWindow::save()
{
    // The callback may close the window and delete this view: it runs last.
    if (m_onSave)
        m_onSave(m_field->text());
}

} // namespace quaymark
