#include "Views/Finder/DefaultApps/FinderDrawerApplicationPicker.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

QStringList FinderDrawerApplicationPicker::environmentDataFolders()
{
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders << dir;
    return folders;
}

QList<FinderDrawerOpenWithApp> FinderDrawerApplicationPicker::applications(const QStringList& dataFolders)
{
    const platform::X11DesktopEntryIndex index =
        platform::X11DesktopEntryIndex::fromFolders(dataFolders, platform::x11_desktop_entries::localeCandidates(QLocale().name()));
    QList<FinderDrawerOpenWithApp> apps;
    for (const platform::X11DesktopEntry& entry : index.entries()) {
        if (entry.noDisplay || entry.name.isEmpty())
            continue;
        apps.append({entry.name, QUrl::fromLocalFile(entry.path)});
        if (apps.size() >= kMaximumEntries)
            break;
    }
    std::stable_sort(apps.begin(), apps.end(), [](const FinderDrawerOpenWithApp& a, const FinderDrawerOpenWithApp& b) {
        return BrowserDefaultAppService::compareNamesNaturally(a.name, b.name) < 0;
    });
    return apps;
}

FinderDrawerApplicationPicker::FinderDrawerApplicationPicker(const QString& title, std::function<void(const QUrl&)> onSelection,
                                                             Environment environment)
    : m_onSelection(std::move(onSelection)), m_environment(std::move(environment))
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QuaymarkL10n::string(QStringLiteral("common.choose"), QStringLiteral("Choose")));
    buttons->button(QDialogButtonBox::Cancel)->setText(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(m_list->currentRow()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(this, &QDialog::finished, this, [this] {
        if (m_counted && m_environment.setExternalWindowPresentationActive)
            m_environment.setExternalWindowPresentationActive(false);
        m_counted = false;
    });
}

void FinderDrawerApplicationPicker::show(QList<FinderDrawerOpenWithApp> apps)
{
    m_apps = std::move(apps);
    m_list->clear();
    for (const FinderDrawerOpenWithApp& app : std::as_const(m_apps))
        m_list->addItem(app.name);
    if (!m_apps.isEmpty())
        m_list->setCurrentRow(0);
    m_loaded = true;
    Q_EMIT loaded();
}

void FinderDrawerApplicationPicker::choose(int row)
{
    if (row < 0 || row >= m_apps.size())
        return;
    const QUrl url = m_apps.at(row).appURL;
    auto callback = std::exchange(m_onSelection, {});
    accept();
    if (callback)
        callback(url);
}

QPointer<FinderDrawerApplicationPicker> FinderDrawerApplicationPicker::chooseApplication(const QString& title,
                                                                                        std::function<void(const QUrl&)> onSelection,
                                                                                        Environment environment)
{
    const QStringList folders = environment.dataFolders.isEmpty() ? environmentDataFolders() : environment.dataFolders;
    auto* picker = new FinderDrawerApplicationPicker(title, std::move(onSelection), std::move(environment));
    if (picker->m_environment.setExternalWindowPresentationActive) {
        picker->m_counted = true;
        picker->m_environment.setExternalWindowPresentationActive(true);
    }
    const QSizeF size(picker->size());
    const QPointF origin = QuaymarkScreenSelection::centredOrigin(size, QuaymarkWindowStyle::interactionScreen());
    picker->setGeometry(QuaymarkScreens::toTopLeft(QRectF(origin, size)).toRect());
    picker->open();
    QPointer<FinderDrawerApplicationPicker> guard(picker);
    SerialQueue::runConcurrently([guard, folders] {
        QList<FinderDrawerOpenWithApp> apps = applications(folders);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, apps = std::move(apps)]() mutable {
                if (guard)
                    guard->show(std::move(apps));
            },
            Qt::QueuedConnection);
    });
    return guard;
}

} // namespace quaymark
