#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <unistd.h>

namespace {
QString g_folder;
} // namespace

void FuzzInit()
{
    if (!g_folder.isEmpty())
        return;
    // Every input is written to a file and settings are saved (with fsync):
    // in memory (/dev/shm) that costs little. QZ_FUZZ_DIR chooses another place.
    QByteArray base = qgetenv("QZ_FUZZ_DIR");
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QByteArray("/dev/shm") : QByteArray("/tmp");
    g_folder = QString::fromLocal8Bit(base) + QStringLiteral("/qzfuzz-%1/").arg(::getpid());
    QDir().mkpath(g_folder + "tmp");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = g_folder + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
    qputenv("TMPDIR", QFile::encodeName(g_folder + "tmp"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    static int argc = 1;
    static char name[] = "qzfuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // The folder goes with the process.
    std::atexit([] { QDir(g_folder).removeRecursively(); });
}

QString FuzzFolder()
{
    return g_folder;
}

QString FuzzFile(const std::uint8_t* data, std::size_t size, const QString& name)
{
    const QString path = g_folder + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

// libFuzzer calls this once before the first input, in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}
