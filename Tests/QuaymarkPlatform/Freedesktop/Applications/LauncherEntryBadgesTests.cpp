#include "Support/PrivateBus.hpp"

#include "Freedesktop/Applications/LauncherEntryAnswers.hpp"
#include "Freedesktop/Applications/LauncherEntryBadges.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

// The badge counts applications announce on the session bus, as a launcher hears them.

using namespace quaymark::platform;
using quaymark::platform::testing::PrivateBus;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    // Generous: a busy machine may be slow to deliver.
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

QDBusMessage updateSignal(const QString& uri, const QVariantMap& properties)
{
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/example/Mail/launcher"),
                                                      LauncherEntryBadges::interfaceName, QStringLiteral("Update"));
    message << uri << properties;
    return message;
}

// The properties as the bus value reader hands them out: a map of texts to variants.
AtspiWireValue wireProperties(const QVariantMap& properties)
{
    AtspiWireValue map;
    map.kind = AtspiWireValue::Kind::Map;
    for (auto entry = properties.cbegin(); entry != properties.cend(); ++entry) {
        AtspiWireValue key;
        key.kind = AtspiWireValue::Kind::Text;
        key.text = entry.key();
        AtspiWireValue inner;
        switch (entry.value().metaType().id()) {
        case QMetaType::Bool: inner.kind = AtspiWireValue::Kind::Boolean; inner.boolean = entry.value().toBool(); break;
        case QMetaType::Int:
        case QMetaType::LongLong: inner.kind = AtspiWireValue::Kind::Signed; inner.number = entry.value().toLongLong(); break;
        case QMetaType::Double: inner.kind = AtspiWireValue::Kind::Real; inner.real = entry.value().toDouble(); break;
        default: inner.kind = AtspiWireValue::Kind::Text; inner.text = entry.value().toString(); break;
        }
        AtspiWireValue variant;
        variant.kind = AtspiWireValue::Kind::Variant;
        variant.items.append(inner);
        map.items << key << variant;
    }
    return map;
}

} // namespace

TEST(LauncherEntryAnswers, UpdatesNameADesktopEntryAndTakeOnlyTheBadgesPropertiesOfTheirTypes)
{
    struct Case {
        const char* what;
        QString uri;
        QVariantMap properties;
        std::optional<QString> identifier; // none: refused
        std::optional<qint64> count;
        std::optional<bool> visible;
    };
    const QString mail = QStringLiteral("application://org.example.Mail.desktop");
    const Case cases[] = {
        {"count and shown", mail, {{"count", qint64(7)}, {"count-visible", true}}, QStringLiteral("org.example.Mail"), 7, true},
        {"hidden alone", mail, {{"count-visible", false}}, QStringLiteral("org.example.Mail"), std::nullopt, false},
        {"an id without .desktop", QStringLiteral("application://xterm"), {{"count", qint64(2)}}, QStringLiteral("xterm"), 2, std::nullopt},
        {"a 32-bit count", mail, {{"count", 12}}, QStringLiteral("org.example.Mail"), 12, std::nullopt},
        {"a negative count is none shown", mail, {{"count", qint64(-4)}}, QStringLiteral("org.example.Mail"), 0, std::nullopt},
        {"a count as text is passed over", mail, {{"count", QStringLiteral("9")}, {"count-visible", true}},
         QStringLiteral("org.example.Mail"), std::nullopt, true},
        {"other properties only", mail, {{"progress", 0.5}, {"urgent", true}}, QStringLiteral("org.example.Mail"), std::nullopt, std::nullopt},
        {"another scheme", QStringLiteral("file:///usr/share/applications/mail.desktop"), {{"count", qint64(1)}}, std::nullopt, {}, {}},
        {"no id", QStringLiteral("application://.desktop"), {{"count", qint64(1)}}, std::nullopt, {}, {}},
        {"a path for an id", QStringLiteral("application://../../etc/passwd"), {{"count", qint64(1)}}, std::nullopt, {}, {}},
        {"an id past a file name's length", QStringLiteral("application://") + QString(300, u'a'), {{"count", qint64(1)}}, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<LauncherEntryUpdate> update = LauncherEntryAnswers::update(c.uri, wireProperties(c.properties));
        ASSERT_EQ(update.has_value(), c.identifier.has_value());
        if (!update)
            continue;
        EXPECT_EQ(update->identifier, *c.identifier);
        EXPECT_EQ(update->count, c.count);
        EXPECT_EQ(update->countVisible, c.visible);
    }
    AtspiWireValue notAMap;
    notAMap.kind = AtspiWireValue::Kind::Text;
    EXPECT_FALSE(LauncherEntryAnswers::update(mail, notAMap));
}

TEST(LauncherEntryBadges, AnnouncedCountsAreTheLabelsOfTheirApplicationsWhileShown)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    LauncherEntryBadges badges(bus.connect(QStringLiteral("launcher")));
    ASSERT_TRUE(badges.isAvailable());
    EXPECT_TRUE(badges.announcesChanges());
    std::atomic<int> changes = 0;
    badges.setChangeHandler([&] { ++changes; });
    QDBusConnection application = bus.connect(QStringLiteral("mail"));
    ASSERT_TRUE(application.isConnected());
    const QString mail = QStringLiteral("application://org.example.Mail.desktop");
    const auto label = [&](const char* id) -> std::optional<QString> {
        const auto read = badges.applicationStatusLabel(4242, QString::fromLatin1(id));
        return read ? *read : std::optional<QString>(QStringLiteral("no application"));
    };

    // A count announced without saying it shows is not shown; once shown it is the label.
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count", qint64(3)}})));
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count-visible", true}})));
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(label("org.example.Mail"), std::optional<QString>(QStringLiteral("3")));
    EXPECT_EQ(badges.statusLabel(4242).value_or(QStringLiteral("no application")), std::nullopt)
        << "labels are kept by application, not by process";
    EXPECT_EQ(label("xterm"), std::optional<QString>());

    // Wrong shapes change nothing; the same count again is no change.
    QDBusMessage wrong = QDBusMessage::createSignal(QStringLiteral("/x"), LauncherEntryBadges::interfaceName, QStringLiteral("Update"));
    wrong << mail << qint64(9);
    ASSERT_TRUE(application.send(wrong));
    ASSERT_TRUE(application.send(updateSignal(QStringLiteral("org.example.Mail"), {{"count", qint64(9)}})));
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count", qint64(3)}})));
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count", qint64(5)}})));
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    EXPECT_EQ(label("org.example.Mail"), std::optional<QString>(QStringLiteral("5")));

    // Hidden, and shown again with the count kept.
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count-visible", false}})));
    ASSERT_TRUE(waitFor([&] { return changes == 3; }));
    EXPECT_EQ(label("org.example.Mail"), std::optional<QString>());
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count-visible", true}})));
    ASSERT_TRUE(waitFor([&] { return changes == 4; }));
    EXPECT_EQ(badges.shownCount(QStringLiteral("org.example.Mail")), 5);

    // The applications kept are bounded: one past the bound is refused, the known ones still change.
    for (qsizetype i = 1; i < LauncherEntryBadges::maximumApplications; ++i)
        application.send(updateSignal(QStringLiteral("application://app%1.desktop").arg(i), {{"count", qint64(1)}, {"count-visible", true}}));
    ASSERT_TRUE(waitFor([&] { return badges.shownCount(QStringLiteral("app%1").arg(LauncherEntryBadges::maximumApplications - 1)) == 1; }));
    ASSERT_TRUE(application.send(updateSignal(QStringLiteral("application://onemore.desktop"), {{"count", qint64(1)}, {"count-visible", true}})));
    ASSERT_TRUE(application.send(updateSignal(mail, {{"count", qint64(6)}})));
    ASSERT_TRUE(waitFor([&] { return badges.shownCount(QStringLiteral("org.example.Mail")) == 6; }));
    EXPECT_EQ(badges.shownCount(QStringLiteral("onemore")), std::nullopt);
}
