// Settings files: INI files (read and rewritten in place) and the store that
// stands in for the registry.
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        IniFile ini(FuzzFile(data, size, QStringLiteral("input.ini")));
        for (const QString& section : ini.ReadSections()) {
            for (const QString& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, QString());
                ini.ReadInteger(section, key, 0);
            }
        }
        // A write reads the file again, changes one line and writes it back.
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("Key"), QStringLiteral("value"));
        ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("Key"));
    }

    QDir().mkpath(QFileInfo(Registry::StoreFileName()).absolutePath());
    FuzzFile(data, size, QDir(FuzzFolder()).relativeFilePath(Registry::StoreFileName()));
    Registry reg;
    for (const QString& top : {QStringLiteral("\\Software"), QStringLiteral("\\")}) {
        if (!reg.OpenKeyReadOnly(top))
            continue;
        for (const QString& name : reg.GetKeyNames()) {
            Registry sub;
            if (sub.OpenKeyReadOnly(top + QStringLiteral("\\") + name))
                for (const QString& value : sub.GetValueNames())
                    sub.ReadString(value);
        }
    }
    if (reg.OpenKey(QStringLiteral("\\Software\\Fuzz"), true))
        reg.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    return 0;
}
