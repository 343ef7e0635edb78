#include "Views/Settings/Dock/DefaultPlayerChooser.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr int pathRole = Qt::UserRole + 1;

QString chooserPathOf(const LaunchpadAppInfo& app)
{
    return app.appURL.isLocalFile() ? app.appURL.toLocalFile() : app.appURL.path();
}

} // namespace

DefaultPlayerChooser::DefaultPlayerChooser(const QList<LaunchpadAppInfo>& applications, const QString& currentPath,
                                           QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("settings.dock.defaultPlayerChooser"));
    setWindowTitle(QuaymarkL10n::string(QStringLiteral("systemPanel.chooseDefaultPlayer.title"),
                                        QStringLiteral("Choose Default Player")));
    setWindowModality(Qt::WindowModal);
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    m_list->setIconSize(QSize(24, 24));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const LaunchpadAppInfo& app : applications) {
        const QString path = chooserPathOf(app);
        if (path.isEmpty())
            continue;
        auto* item = new QListWidgetItem(app.name, m_list);
        item->setData(pathRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
        if (app.hasIcon())
            item->setIcon(QIcon(QPixmap::fromImage(app.icon)));
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_bind = buttons->addButton(QuaymarkL10n::string(QStringLiteral("systemPanel.bind.prompt"), QStringLiteral("Bind")),
                                QDialogButtonBox::AcceptRole);
    m_bind->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    const auto refreshBind = [this] { m_bind->setEnabled(!selectedPath().isEmpty()); };
    connect(m_list, &QListWidget::itemSelectionChanged, this, refreshBind);
    if (!currentPath.isEmpty())
        selectPath(currentPath);
    refreshBind();
    connect(this, &QDialog::accepted, this, [this] {
        const QString path = selectedPath();
        if (!path.isEmpty())
            Q_EMIT chosen(path);
    });
}

QString DefaultPlayerChooser::selectedPath() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->data(pathRole).toString();
}

bool DefaultPlayerChooser::selectPath(const QString& path)
{
    const QString wanted = QDir::cleanPath(path);
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (QDir::cleanPath(item->data(pathRole).toString()) == wanted) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            m_list->scrollToItem(item);
            return true;
        }
    }
    return false;
}

} // namespace quaymark
