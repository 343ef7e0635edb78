#include "Views/Permissions/PermissionGuidanceWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr QSize kContentSize(440, 200);

QString paneName(PermissionGuidancePane pane)
{
    switch (pane) {
    case PermissionGuidancePane::accessibility:
        return QuaymarkL10n::text(QStringLiteral("permission.name.accessibility"), QStringLiteral("Accessibility"));
    case PermissionGuidancePane::fullDiskAccess:
        return QuaymarkL10n::text(QStringLiteral("permission.name.fullDiskAccess"), QStringLiteral("Full Disk Access"));
    case PermissionGuidancePane::screenRecording:
        return QuaymarkL10n::text(QStringLiteral("permission.name.screenRecording"), QStringLiteral("Screen Recording"));
    }
    return {};
}

QString colourStyle(const QuaymarkThemeColor& colour)
{
    return QStringLiteral("color: %1; background: transparent;").arg(colour.resolve().name(QColor::HexArgb));
}

} // namespace

PermissionGuidanceWindow::PermissionGuidanceWindow() = default;

PermissionGuidanceWindow::~PermissionGuidanceWindow()
{
    delete m_window.data();
}

QString PermissionGuidanceWindow::title(PermissionGuidancePane pane)
{
    return QuaymarkL10n::format(QStringLiteral("permission.guide.title"), QStringLiteral("Allow %@"), paneName(pane));
}

QString PermissionGuidanceWindow::instruction(PermissionGuidancePane pane, const QStringList& suggestedApplications)
{
    const QString name = paneName(pane);
    if (!suggestedApplications.isEmpty()) {
        const QString bundle = QFileInfo(suggestedApplications.first()).fileName();
        return QuaymarkL10n::format(QStringLiteral("permission.guide.dragBundle"),
                                    QStringLiteral("In Privacy & Security > %@, drag %@ into the list and turn it on."), name,
                                    bundle);
    }
    return QuaymarkL10n::format(
        QStringLiteral("permission.guide.switchOn"),
        QStringLiteral("In Privacy & Security > %@, turn on Quaymark. This window closes by itself once access is granted."), name);
}

void PermissionGuidanceWindow::build()
{
    if (m_window)
        return;
    m_window = new QuaymarkStandardPanel(kContentSize);
    m_window->setObjectName(QStringLiteral("PermissionGuidanceWindow"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(10);
    m_title = new QLabel;
    m_title->setFont(QuaymarkFont::system(17, QFont::DemiBold));
    m_title->setStyleSheet(colourStyle(QuaymarkSystemColors::label()));
    m_instruction = new QLabel;
    m_instruction->setWordWrap(true);
    m_instruction->setFont(QuaymarkFont::system(13));
    m_instruction->setStyleSheet(colourStyle(QuaymarkSystemColors::secondaryLabel()));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* dismiss = new QPushButton(QuaymarkL10n::text(QStringLiteral("permission.guide.close"), QStringLiteral("Close")));
    dismiss->setObjectName(QStringLiteral("PermissionGuidanceClose"));
    QObject::connect(dismiss, &QPushButton::clicked, m_window, [this] { close(false); });
    buttons->addWidget(dismiss);
    layout->addWidget(m_title);
    layout->addWidget(m_instruction, 1);
    layout->addLayout(buttons);
    auto* background = new QuaymarkStandardWindowBackground(content, m_window);
    background->setGeometry(QRect(QPoint(), kContentSize));
}

void PermissionGuidanceWindow::setLocaleIdentifier(const QString& identifier)
{
    m_localeIdentifier = identifier;
}

void PermissionGuidanceWindow::guide(PermissionGuidancePane pane, const QStringList& suggestedApplications, const QRect& sourceRect)
{
    build();
    m_pane = pane;
    m_title->setText(title(pane));
    m_instruction->setText(instruction(pane, suggestedApplications));
    QuaymarkWindowStyle::bringToFront(m_window, QuaymarkWindowStyle::screenContaining(QRectF(sourceRect)));
}

void PermissionGuidanceWindow::close(bool)
{
    // The previously active application gets the focus back from the window manager.
    if (m_window)
        m_window->hide();
}

bool PermissionGuidanceWindow::isShown() const
{
    return m_window && m_window->isVisible();
}

QWidget* PermissionGuidanceWindow::window() const
{
    return m_window;
}

QString PermissionGuidanceWindow::titleText() const
{
    return m_title ? m_title->text() : QString();
}

QString PermissionGuidanceWindow::instructionText() const
{
    return m_instruction ? m_instruction->text() : QString();
}

} // namespace quaymark
