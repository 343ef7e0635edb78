#pragma once

#include "Platform/System/FilePreferenceDomains.hpp"
#include "Platform/System/PreferenceDefaultsCommand.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace quaymark::testing {

// The preference domains of one test, in a folder of its own that the program's preference tool
// (beside the test program, as beside the program) reads and writes through the environment
// entry it honours. Values are set and read as the tool sets and prints them.
class OwnPreferenceFolder {
public:
    OwnPreferenceFolder()
        : m_root(m_dir.filePath(QStringLiteral("preferences")))
        , m_variable(platform::FilePreferenceDomains::rootEnvironmentVariable, QFile::encodeName(m_root))
    {
        ok = m_dir.isValid() && QDir().mkpath(m_root);
    }

    // Stores `text` as the key's text value.
    bool setValue(const QString& domain, const QString& key, const QByteArray& text)
    {
        return run({QStringLiteral("write"), domain, key, QStringLiteral("-string"), QString::fromUtf8(text)}).status == 0;
    }
    // What a read of the tool prints, without its line end; none for an absent key.
    std::optional<QByteArray> value(const QString& domain, const QString& key)
    {
        const auto outcome = run({QStringLiteral("read"), domain, key});
        if (outcome.status != 0)
            return std::nullopt;
        return outcome.standardOutput.toUtf8().trimmed();
    }
    // From now on the tool can write nothing: its folder lies below a plain file, which even the
    // superuser cannot make a folder of.
    void refuseWrites()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        m_variable.set(QFile::encodeName(blocker + QStringLiteral("/preferences")));
    }
    // The domain files the tool wrote.
    QStringList writtenDomains() const { return QDir(m_root).entryList(QDir::Files); }

    bool ok = false;

private:
    platform::PreferenceDefaultsCommand::Outcome run(const QStringList& arguments)
    {
        platform::FilePreferenceDomains domains(m_root);
        return platform::PreferenceDefaultsCommand::run(arguments, domains);
    }

    QTemporaryDir m_dir;
    QString m_root;
    ScopedEnvironmentVariable m_variable;
};

} // namespace quaymark::testing
