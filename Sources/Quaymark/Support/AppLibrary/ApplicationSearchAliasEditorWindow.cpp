#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkInputChrome.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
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
    const QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve();
    QPalette secondaryPalette = palette();
    secondaryPalette.setColor(QPalette::WindowText, secondary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalMargin, kTopMargin, kHorizontalMargin, kBottomMargin);
    layout->setSpacing(0);

    // Title row: the tag icon in an 18-point frame, then the headline.
    auto* titleRow = new QWidget(this);
    titleRow->setMinimumHeight(kTitleRowMinimumHeight);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(7);
    titleLayout->addStretch(1);
    m_icon = new QLabel(titleRow);
    m_icon->setFixedSize(18, 18);
    m_icon->setAlignment(Qt::AlignCenter);
    if (QuaymarkIcons::image(QStringLiteral("tag"), 15))
        m_icon->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("tag"), 15, secondary, devicePixelRatioF()));
    else {
        QPixmap empty(15, 15);
        empty.fill(Qt::transparent);
        m_icon->setPixmap(empty);
    }
    titleLayout->addWidget(m_icon);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("application.alias.set"), QStringLiteral("Set Search Aliases")), titleRow);
    m_title->setFont(QuaymarkFont::system(15, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    titleLayout->addWidget(m_title);
    titleLayout->addStretch(1);
    layout->addWidget(titleRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette dividerPalette = palette();
    dividerPalette.setColor(QPalette::WindowText, QuaymarkSystemColors::separator().resolve());
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);
    layout->addSpacing(18);

    // Form: the explanation, then the labelled field.
    auto* form = new QVBoxLayout();
    form->setSpacing(12);
    m_description = new QLabel(QuaymarkL10n::format(QStringLiteral("application.alias.description"),
                                                    QStringLiteral("Add search aliases for “%@.” Separate multiple aliases with spaces."),
                                                    appName),
                               this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setFont(QuaymarkFont::system(13));
    m_description->setPalette(secondaryPalette);
    // Two lines at most: a longer name is cut at the second line.
    m_description->setMaximumHeight(2 * QFontMetrics(m_description->font()).lineSpacing());
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addWidget(m_description);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    m_label = new QLabel(QuaymarkL10n::string(QStringLiteral("application.alias"), QStringLiteral("Aliases")), this);
    m_label->setFont(QuaymarkFont::system(14, QFont::DemiBold));
    m_label->setFixedWidth(kLabelWidth);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_label);
    m_field = new QLineEdit(currentAlias);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setPlaceholderText(
        QuaymarkL10n::string(QStringLiteral("application.alias.placeholder"), QStringLiteral("For example: wx friends chat")));
    m_field->setTextMargins(9, 0, 9, 0);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    auto* chrome = new QuaymarkInputChrome(m_field, 7, this);
    chrome->setFixedHeight(kFieldHeight);
    row->addWidget(chrome, 1);
    form->addLayout(row);
    layout->addLayout(form);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), this);
    m_done = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.done"), QStringLiteral("Done")), this);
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
    // On the next turn, once the panel is key, so the user can type at once.
    QMetaObject::invokeMethod(
        this, [field = QPointer<QLineEdit>(m_field)] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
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
