#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowTextAttention.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// The open button: its label and a chevron in the link colour, no focus, the whole rectangle hits.
class GuideOpenButton final : public QAbstractButton {
public:
    GuideOpenButton(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setText(title);
        setAccessibleName(title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(4);
        auto* label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("openLabel"));
        label->setFont(QuaymarkFont::system(13, QFont::Medium));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* chevron = new QuaymarkSymbolView(QStringLiteral("chevron.right"), 10, this);
        chevron->setColor(QuaymarkThemeColors::accentLink());
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QuaymarkThemeColors::accentLink().resolve());
        label->setPalette(palette);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

std::optional<QuaymarkPermission> browserJavaScriptGuidePermission(
    const std::optional<PermissionFlowPresentation>& presentation)
{
    if (!presentation)
        return std::nullopt;
    for (const QString& id : presentation->orderedPermissionIDs) {
        if (!id.startsWith(QuaymarkPermission::browserJavaScriptIDPrefix))
            continue;
        const QString bundleIdentifier = id.mid(QuaymarkPermission::browserJavaScriptIDPrefix.size());
        const QString name = BrowserJavaScriptAccessStore::appName(bundleIdentifier).value_or(bundleIdentifier);
        return QuaymarkPermission::browserJavaScript(bundleIdentifier, name);
    }
    return std::nullopt;
}

std::optional<QuaymarkPermission> browserJavaScriptGuidePermission(const SettingsView& view)
{
    const auto& flow = view.state().permissionFlow();
    if (!flow)
        return std::nullopt;
    return browserJavaScriptGuidePermission(flow->presentation());
}

// ---- The guide ---------------------------------------------------------------------------------

BrowserJavaScriptGuide::BrowserJavaScriptGuide(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_ownScheduler(m_services.scheduler ? nullptr : std::make_unique<QtScheduler>())
    , m_scheduler(m_services.scheduler ? m_services.scheduler : m_ownScheduler.get())
{
    setObjectName(QStringLiteral("browserJavaScriptGuide"));
}

BrowserJavaScriptGuide::~BrowserJavaScriptGuide() = default;

BrowserJavaScriptGuide* BrowserJavaScriptGuide::of(const SettingsView& view)
{
    return view.findChild<BrowserJavaScriptGuide*>(QString(), Qt::FindDirectChildrenOnly);
}

std::optional<QString> BrowserJavaScriptGuide::menuPath(const QString& bundleIdentifier) const
{
    const auto found = m_menuPaths.constFind(bundleIdentifier);
    if (found == m_menuPaths.cend())
        return std::nullopt;
    return *found;
}

void BrowserJavaScriptGuide::storeMenuPath(const QString& bundleIdentifier, const QString& path)
{
    if (m_menuPaths.contains(bundleIdentifier))
        return;
    // One entry per browser of the automation targets; a bound against odd identifiers.
    if (m_menuPaths.size() >= 64)
        return;
    m_menuPaths.insert(bundleIdentifier, path);
    Q_EMIT menuPathFound(bundleIdentifier);
}

// ---- The search --------------------------------------------------------------------------------

BrowserJavaScriptMenuPathTask::BrowserJavaScriptMenuPathTask(BrowserJavaScriptGuide& guide, QString bundleIdentifier,
                                                             QWidget* row)
    : QObject(row)
    , m_guide(&guide)
    , m_bundleIdentifier(std::move(bundleIdentifier))
{
    setObjectName(QStringLiteral("browserJavaScriptMenuPathTask"));
    if (row) {
        row->installEventFilter(this);
        if (row->isVisible())
            start();
    }
}

void BrowserJavaScriptMenuPathTask::start()
{
    if (m_running)
        return;
    m_running = true;
    // A search still out from before counts again; one at a time.
    if (!m_searching)
        attempt();
}

void BrowserJavaScriptMenuPathTask::stop()
{
    m_running = false;
    m_retry.cancel();
}

void BrowserJavaScriptMenuPathTask::attempt()
{
    if (!m_running || !m_guide)
        return;
    if (m_guide->menuPath(m_bundleIdentifier)) {
        stop();
        return;
    }
    const auto search = m_guide->services().menuPath;
    if (!search) {
        stop();
        return;
    }
    m_searching = true;
    ++m_attempts;
    const quint64 generation = ++m_generation;
    QPointer<BrowserJavaScriptMenuPathTask> self(this);
    SerialQueue::runConcurrently(
        [self, generation, search, bundleIdentifier = m_bundleIdentifier] {
            const std::optional<QStringList> titles = search(bundleIdentifier);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, titles] {
                    if (self)
                        self->finished(generation, titles);
                },
                Qt::QueuedConnection);
        },
        -1);
}

void BrowserJavaScriptMenuPathTask::finished(quint64 generation, const std::optional<QStringList>& titles)
{
    if (generation != m_generation)
        return;
    m_searching = false;
    if (!m_running || !m_guide)
        return;
    if (titles && !titles->isEmpty()) {
        m_guide->storeMenuPath(m_bundleIdentifier, titles->join(QStringLiteral(" > ")));
        stop();
        return;
    }
    m_retry = ScheduledTask(&m_guide->scheduler(),
                            m_guide->scheduler().after(BrowserJavaScriptGuide::retryDelay, this, [this] { attempt(); }));
}

bool BrowserJavaScriptMenuPathTask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Show)
            start();
        else if (event->type() == QEvent::Hide)
            stop();
    }
    return QObject::eventFilter(watched, event);
}

// ---- The row -----------------------------------------------------------------------------------

BrowserJavaScriptGuideRow::BrowserJavaScriptGuideRow(SettingsView& view, const QuaymarkPermission& permission,
                                                     const QString& bundleIdentifier, const QString& appName,
                                                     const std::optional<QIcon>& icon, QWidget* parent)
    : QWidget(parent)
    , m_guide(BrowserJavaScriptGuide::of(view))
    , m_bundleIdentifier(bundleIdentifier)
    , m_appName(appName)
{
    setObjectName(permission.id());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* lead = new QHBoxLayout;
    lead->setSpacing(7);
    lead->setAlignment(Qt::AlignTop);
    QWidget* iconView = nullptr;
    if (icon && !icon->isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(icon->pixmap(QSize(13, 13), devicePixelRatioF()));
        image->setFixedSize(13, 13);
        image->setScaledContents(true);
        iconView = image;
    } else {
        auto* symbol = new QuaymarkSymbolView(QStringLiteral("app"), 12.5, this);
        symbol->setFixedSize(13, 13);
        iconView = symbol;
    }
    iconView->setObjectName(QStringLiteral("browserIcon"));
    iconView->setContentsMargins(0, 0, 0, 0);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 2, 0, 0);
    iconColumn->addWidget(iconView);
    iconColumn->addStretch(1);
    lead->addLayout(iconColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(QuaymarkL10n::string("JavaScript", "JavaScript"), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(QuaymarkFont::system(12.5));
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, QuaymarkColorEnvironment::current().dark
                                                    ? PermissionFlowHighlightStyle::darkTitleColor()
                                                    : QuaymarkSystemColors::label().opacity(0.88).resolve());
    m_title->setPalette(titlePalette);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(QuaymarkFont::system(11.5));
    m_subtitle->setWordWrap(true);
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
    m_subtitle->setPalette(secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    lead->addLayout(texts, 1);
    row->addLayout(lead, 1);
    row->addSpacing(12);

    m_open = new GuideOpenButton(QuaymarkL10n::format("permission.browserJavaScript.open", "Open %@", appName), this);
    m_open->setObjectName(QStringLiteral("openBrowser"));
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    PermissionFlowTextAttention::apply(m_open);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_guide && m_guide->services().openBrowser)
            m_guide->services().openBrowser(m_bundleIdentifier);
    });

    if (m_guide) {
        connect(m_guide, &BrowserJavaScriptGuide::menuPathFound, this, [this](const QString& id) {
            if (id == m_bundleIdentifier)
                refreshSubtitle();
        });
        m_task = new BrowserJavaScriptMenuPathTask(*m_guide, m_bundleIdentifier, this);
    }
    refreshSubtitle();
}

QString BrowserJavaScriptGuideRow::subtitle(const std::optional<QString>& menuPath, const QString& appName)
{
    if (menuPath)
        return *menuPath;
    return QuaymarkL10n::format("permission.browserJavaScript.openFirst", "Open %@ to see where this setting is", appName);
}

void BrowserJavaScriptGuideRow::refreshSubtitle()
{
    m_subtitle->setText(subtitle(m_guide ? m_guide->menuPath(m_bundleIdentifier) : std::nullopt, m_appName));
}

QWidget* browserJavaScriptGuideRow(SettingsView& view, const QuaymarkPermission& permission,
                                   const QString& bundleIdentifier, const QString& appName,
                                   const std::optional<QIcon>& icon)
{
    return new BrowserJavaScriptGuideRow(view, permission, bundleIdentifier, appName, icon);
}

} // namespace quaymark
