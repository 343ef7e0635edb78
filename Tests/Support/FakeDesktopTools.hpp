#pragma once

// Stand-ins for the desktop's command-line tools, written as small shell scripts into a test's
// own folder: the preference tool, the sound server's client, and GSettings on a private keyfile
// with the schemas the quick switches read.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quaymark::tool_fakes {

inline bool writeExecutable(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The preference tool's command line: read (status 1 when absent), write with a type, delete.
// Values live in files "store/<domain> <key>"; every call is logged to "calls"; with "refuse"
// present, writes fail.
class FakeDefaultsTool {
public:
    FakeDefaultsTool()
    {
        ok = m_dir.isValid() && QDir(m_dir.path()).mkpath(QStringLiteral("store"))
             && writeExecutable(program(), QByteArray(R"SH(#!/bin/sh
here="$(dirname "$0")"
echo "$*" >> "$here/calls"
f="$here/store/$2 $3"
case "$1" in
read) [ -f "$f" ] || { echo "The domain/default pair of ($2, $3) does not exist" >&2; exit 1; }; cat "$f" ;;
write) [ -f "$here/refuse" ] && { echo "Could not write domain $2" >&2; exit 1; }
  case "$4" in -bool) if [ "$5" = true ]; then echo 1 > "$f"; else echo 0 > "$f"; fi ;; *) printf '%s\n' "$5" > "$f" ;; esac ;;
delete) rm -f "$f" ;;
*) exit 2 ;;
esac
)SH"));
    }

    QString program() const { return m_dir.filePath(QStringLiteral("quaymark-defaults")); }
    void setValue(const QString& domain, const QString& key, const QByteArray& text)
    {
        QFile file(m_dir.filePath(QStringLiteral("store/") + domain + u' ' + key));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }
    std::optional<QByteArray> value(const QString& domain, const QString& key) const
    {
        const QString path = m_dir.filePath(QStringLiteral("store/") + domain + u' ' + key);
        if (!QFile::exists(path))
            return std::nullopt;
        return readAll(path).trimmed();
    }
    void refuseWrites() { QFile(m_dir.filePath(QStringLiteral("refuse"))).open(QIODevice::WriteOnly); }
    QStringList calls() const { return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("calls")))).split(u'\n', Qt::SkipEmptyParts); }

    bool ok = false;

private:
    QTemporaryDir m_dir;
};

// The sound server's client for the default sink's mute and the default source's volume, kept
// in the files "mute" (yes/no) and "volume" (percent).
class FakePactl {
public:
    FakePactl()
    {
        ok = m_dir.isValid() && writeExecutable(program(), QByteArray(R"SH(#!/bin/sh
here="$(dirname "$0")"
case "$1" in
get-sink-mute) printf 'Mute: %s\n' "$(cat "$here/mute" 2>/dev/null || echo no)" ;;
set-sink-mute) if [ "$3" = 1 ]; then echo yes > "$here/mute"; else echo no > "$here/mute"; fi ;;
get-source-volume) v=$(cat "$here/volume" 2>/dev/null || echo 65)
  printf 'Volume: front-left: 42598 /  %s%% / -11.23 dB,   front-right: 42598 /  %s%% / -11.23 dB\n        balance 0.00\n' "$v" "$v" ;;
set-source-volume) v="$3"; echo "${v%\%}" > "$here/volume" ;;
*) echo "No valid command specified." >&2; exit 1 ;;
esac
)SH"));
    }

    QString program() const { return m_dir.filePath(QStringLiteral("pactl")); }
    // The tools' environment entry that names a sound server, so the program asks the client.
    static QString serverEntry() { return QStringLiteral("PULSE_SERVER=unix:/nonexistent/fake-sound-server"); }
    QByteArray mute() const { return readAll(m_dir.filePath(QStringLiteral("mute"))).trimmed(); }
    QByteArray volume() const { return readAll(m_dir.filePath(QStringLiteral("volume"))).trimmed(); }
    void setVolume(int percent)
    {
        QFile file(m_dir.filePath(QStringLiteral("volume")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(percent));
    }

    bool ok = false;

private:
    QTemporaryDir m_dir;
};

// GSettings on a keyfile of the test's own, with GNOME's interface schema from the system and
// small schemas of the night light and the GTK file chooser; `lackingNightLight` leaves that out;
// `extraSchemas` joins the schema list as written.
class PrivateGsettings {
public:
    explicit PrivateGsettings(bool lackingNightLight = false, const QByteArray& extraSchemas = {})
    {
        // Only these schemas: none of the machine's is read (its settings daemon may have more).
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        if (!m_dir.isValid() || compiler.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            return;
        QDir(m_dir.path()).mkpath(QStringLiteral("schemas"));
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QByteArray own = QByteArray(R"XML(<schemalist>
  <enum id="org.gnome.desktop.GDesktopColorScheme">
    <value nick="default" value="0"/>
    <value nick="prefer-dark" value="1"/>
    <value nick="prefer-light" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="color-scheme" enum="org.gnome.desktop.GDesktopColorScheme"><default>'default'</default></key>
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
    <key name="icon-theme" type="s"><default>'Adwaita'</default></key>
    <key name="enable-animations" type="b"><default>true</default></key>
    <key name="toolkit-accessibility" type="b"><default>false</default></key>
  </schema>
  <schema id="org.gtk.Settings.FileChooser" path="/org/gtk/settings/file-chooser/">
    <key name="show-hidden" type="b"><default>false</default></key>
  </schema>
)XML");
        if (!lackingNightLight)
            own += QByteArray(R"XML(  <schema id="org.gnome.settings-daemon.plugins.color" path="/org/gnome/settings-daemon/plugins/color/">
    <key name="night-light-enabled" type="b"><default>false</default></key>
  </schema>
)XML");
        own += extraSchemas;
        own += "</schemalist>\n";
        QFile file(schemaDir() + QStringLiteral("/quaymark-test.gschema.xml"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(own);
        file.close();
        ok = QProcess::execute(compiler, {schemaDir()}) == 0;
    }

    QString schemaDir() const { return m_dir.filePath(QStringLiteral("schemas")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    // The tools' environment: the program's own with the private backend.
    QStringList environment() const
    {
        QStringList entries = QProcess::systemEnvironment();
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const QString& entry) {
                                         return entry.startsWith(QLatin1String("GSETTINGS_")) || entry.startsWith(QLatin1String("XDG_CONFIG_HOME="))
                                                || entry.startsWith(QLatin1String("XDG_DATA_HOME=")) || entry.startsWith(QLatin1String("XDG_DATA_DIRS="));
                                     }),
                      entries.end());
        entries << QStringLiteral("GSETTINGS_BACKEND=keyfile") << QStringLiteral("GSETTINGS_SCHEMA_DIR=") + schemaDir()
                << QStringLiteral("XDG_CONFIG_HOME=") + configHome()
                // GLib also looks in the data folders' schemas: empty ones of its own.
                << QStringLiteral("XDG_DATA_HOME=") + m_dir.filePath(QStringLiteral("data"))
                << QStringLiteral("XDG_DATA_DIRS=") + m_dir.filePath(QStringLiteral("data"));
        return entries;
    }
    // What the keyfile holds now.
    QByteArray keyfile() const { return readAll(configHome() + QStringLiteral("/glib-2.0/settings/keyfile")); }

    bool ok = false;

private:
    QTemporaryDir m_dir;
};

// Xfce's settings tool over files "store/<channel><property with / as _>": `-l` lists the
// channels in "channels", a read of a missing property fails as xfconf-query does, `-s` writes.
class FakeXfconfQuery {
public:
    FakeXfconfQuery()
    {
        ok = m_dir.isValid() && QDir(m_dir.path()).mkpath(QStringLiteral("store"))
             && writeExecutable(program(), QByteArray(R"SH(#!/bin/sh
here="$(dirname "$0")"
[ "$1" = -l ] && { echo "Channels:"; cat "$here/channels" 2>/dev/null; exit 0; }
channel="$2"; property="$4"; f="$here/store/$channel$(echo "$property" | tr / _)"
shift 4
value=""
while [ $# -gt 0 ]; do case "$1" in -s) value="$2"; shift 2 ;; *) shift ;; esac; done
if [ -n "$value" ]; then echo "$value" > "$f"; exit 0; fi
[ -f "$f" ] || { echo "Property \"$property\" does not exist on channel \"$channel\"." >&2; exit 1; }
cat "$f"
)SH"));
    }
    QString program() const { return m_dir.filePath(QStringLiteral("xfconf-query")); }
    void setChannels(const QByteArray& lines) { write(m_dir.filePath(QStringLiteral("channels")), lines); }
    void setValue(const QString& channel, const QString& property, const QByteArray& text)
    {
        write(m_dir.filePath(QStringLiteral("store/") + channel + QString(property).replace(u'/', u'_')), text);
    }
    QByteArray value(const QString& channel, const QString& property) const
    {
        return readAll(m_dir.filePath(QStringLiteral("store/") + channel + QString(property).replace(u'/', u'_'))).trimmed();
    }

    bool ok = false;

private:
    static void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }
    QTemporaryDir m_dir;
};

} // namespace quaymark::tool_fakes
