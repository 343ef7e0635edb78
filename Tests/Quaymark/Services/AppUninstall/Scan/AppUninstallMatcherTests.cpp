#include "Services/AppUninstall/Scan/AppUninstallMatcher.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameVariants.hpp"
#include "Services/AppUninstall/Scan/AppUninstallProtection.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

AppUninstallTarget uninstallVariantTarget(const QString& name, const QString& path, std::optional<QString> executable = std::nullopt,
                                          std::optional<QString> windowClass = std::nullopt)
{
    AppUninstallTarget target;
    target.id = path;
    target.name = name;
    target.appURL = QUrl::fromLocalFile(path);
    target.executableName = std::move(executable);
    target.startupWMClass = std::move(windowClass);
    return target;
}

} // namespace

TEST(AppUninstallNameVariants, GivesWrittenFormsThenTheNamesWithoutTheirChannelWord)
{
    const QStringList variants = AppUninstallNameVariants::make(uninstallVariantTarget(QStringLiteral("My App beta"),
                                                                                        QStringLiteral("/Applications/My App beta.app")));
    const QStringList expected{
        QStringLiteral("My App beta"), QStringLiteral("MyAppbeta"),   QStringLiteral("My_App_beta"), QStringLiteral("My-App-beta"),
        QStringLiteral("my app beta"), QStringLiteral("myappbeta"),   QStringLiteral("my-app-beta"), QStringLiteral("my_app_beta"),
        QStringLiteral("My App"),      QStringLiteral("my app"),
    };
    EXPECT_EQ(variants, expected) << "the forms whose spaces went keep the channel word";
}

TEST(AppUninstallNameVariants, TableOfBaseNames)
{
    struct Case {
        const char* what;
        AppUninstallTarget target;
        QStringList mustHold;
        QStringList mustLack;
    };
    const QList<Case> cases{
        {"a one-letter name and bundle give nothing", uninstallVariantTarget(QStringLiteral("X"), QStringLiteral("/Applications/X.app")), {}, {QStringLiteral("X"), QStringLiteral("x")}},
        {"a name with a slash gives nothing; the file name still counts",
         uninstallVariantTarget(QStringLiteral("A/B"), QStringLiteral("/opt/apps/ab.desktop")), {QStringLiteral("ab")}, {QStringLiteral("A/B"), QStringLiteral("a/b")}},
        {"a desktop entry gives its id, executable and window class, lower-cased too",
         uninstallVariantTarget(QStringLiteral("Editor"), QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
                                QStringLiteral("editor-bin"), QStringLiteral("EditorWindow")),
         {QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), QStringLiteral("org.example.editor"), QStringLiteral("editor-bin"),
          QStringLiteral("EditorWindow"), QStringLiteral("editorwindow"), QStringLiteral("editor")},
         {QStringLiteral("org.example.Editor.desktop")}},
        {"\".app\" is taken out in any case", uninstallVariantTarget(QStringLiteral("Tool.APP"), QStringLiteral("/Applications/Tool.app")),
         {QStringLiteral("Tool"), QStringLiteral("tool")}, {QStringLiteral("Tool.APP")}},
    };
    for (const Case& c : cases) {
        const QStringList variants = AppUninstallNameVariants::make(c.target);
        for (const QString& name : c.mustHold)
            EXPECT_TRUE(variants.contains(name)) << c.what << ": " << name.toStdString();
        for (const QString& name : c.mustLack)
            EXPECT_FALSE(variants.contains(name)) << c.what << ": " << name.toStdString();
        EXPECT_EQ(QSet<QString>(variants.begin(), variants.end()).size(), variants.size()) << c.what << ": no repeats";
    }
    const QStringList same = AppUninstallNameVariants::make(
        uninstallVariantTarget(QStringLiteral("Alpha"), QStringLiteral("/Applications/Alpha.app"), QStringLiteral("Alpha")));
    EXPECT_EQ(same, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha")})) << "an executable equal to the name adds nothing";
}

TEST(AppUninstallMatcher, ReverseDNSAndICloudIdentifiers)
{
    const QList<std::pair<const char*, bool>> reverseDNS{
        {"com.example.app", true}, {"com..example", true}, {".com.example", true}, {"org.ex-ample.my_app", true},
        {"com.例子.应用", true},   {"example", false},     {"com.-example", false}, {"com._example", false},
        {"com.my app", false},     {"", false},            {"com.ex/ample", false},
    };
    for (const auto& [identifier, valid] : reverseDNS)
        EXPECT_EQ(AppUninstallMatcher::isReverseDNSBundleID(QString::fromUtf8(identifier)), valid) << identifier;

    const QList<std::pair<const char*, bool>> containers{
        {"iCloud.com.example.notes", true}, {"iCloud.com.example/notes", false}, {"com.example.notes", false},
        {"icloud.com.example.notes", false}, {"iCloud.example", false}, {"iCloud.com.exa\tmple", false},
    };
    for (const auto& [identifier, valid] : containers)
        EXPECT_EQ(AppUninstallMatcher::isICloudContainerID(QString::fromUtf8(identifier)), valid) << identifier;
}

TEST(AppUninstallMatcher, VendorAndProductComeFromTheFirstSortedIdentifierThatQualifies)
{
    using Tokens = std::optional<std::pair<QString, QString>>;
    EXPECT_EQ(AppUninstallMatcher::vendorProductTokens({QStringLiteral("com.example")}), Tokens()) << "two parts never qualify";
    EXPECT_EQ(AppUninstallMatcher::vendorProductTokens({QStringLiteral("com.ab.tool"), QStringLiteral("org.Maker.Tool")}),
              Tokens(std::pair{QStringLiteral("maker"), QStringLiteral("tool")}))
        << "a two-letter vendor is skipped for the next identifier";
    EXPECT_EQ(AppUninstallMatcher::vendorProductTokens({QStringLiteral("net.zeta.alpha"), QStringLiteral("com.beta.gamma")}),
              Tokens(std::pair{QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST(AppUninstallMatcher, BoundedContainmentLooksOnlyAtTheFirstOccurrence)
{
    const QList<std::pair<const char*, bool>> names{
        {"foo", true},     {"Foo.plist", true}, {"com.foo-helper", true}, {"my foo", true}, {"a/foo_b", true},
        {"foobar", false}, {"foobar.foo", false}, {"afoo", false},        {"", false},
    };
    for (const auto& [name, found] : names)
        EXPECT_EQ(AppUninstallMatcher::boundedContains(QString::fromUtf8(name), QStringLiteral("foo")), found) << name;
    for (const QChar c : QStringLiteral(".-_ /"))
        EXPECT_TRUE(AppUninstallMatcher::isBoundary(c)) << QString(c).toStdString();
    EXPECT_FALSE(AppUninstallMatcher::isBoundary(QLatin1Char('+')));
}

TEST(AppUninstallProtection, Tables)
{
    EXPECT_TRUE(AppUninstallProtection::isSystemCriticalBundleID(QStringLiteral("COM.APPLE.FINDER")));
    EXPECT_FALSE(AppUninstallProtection::isSystemCriticalBundleID(QStringLiteral("com.apple.finderhelper"))) << "exact list";
    EXPECT_TRUE(AppUninstallProtection::isSystemCriticalBundleID(QStringLiteral("com.apple.securityagent"))) << "prefix";
    EXPECT_TRUE(AppUninstallProtection::isSensitiveApp({QStringLiteral("org.example.tool")}, QStringLiteral("My DOCKER Desktop")));
    EXPECT_TRUE(AppUninstallProtection::isSensitiveApp({QStringLiteral("com.bitwarden.desktop")}, QStringLiteral("Vault")));
    EXPECT_FALSE(AppUninstallProtection::isSensitiveApp({QStringLiteral("org.example.tool")}, QStringLiteral("Editor")));
    EXPECT_TRUE(AppUninstallProtection::needsOfficialUninstaller({}, QStringLiteral("Editor"), QStringLiteral("/opt/Falcon/editor.desktop")));
    EXPECT_TRUE(AppUninstallProtection::needsOfficialUninstaller({QStringLiteral("com.jamf.agent")}, QStringLiteral("Agent"), QString()));
    EXPECT_FALSE(AppUninstallProtection::needsOfficialUninstaller({QStringLiteral("org.example.tool")}, QStringLiteral("Editor"), QStringLiteral("/opt/editor")));

    const QList<std::pair<const char*, bool>> paths{
        {"/home/u/.config/MyPASSWORDs", true},
        {"/home/u/.ssh/known_hosts", true},
        {"/home/u/.ssh", true},
        {"/home/u/.gnupg", true},
        {"/home/u/.local/share/keyrings/login.keyring", true},
        {"/Users/u/Library/Keychains/x", true},
        {"/home/u/.sshd-tool", false},
        {"/home/u/.config/editor", false},
    };
    for (const auto& [path, review] : paths)
        EXPECT_EQ(AppUninstallProtection::shouldRequireManualReview(QString::fromUtf8(path)), review) << path;
}
