#pragma once
// Points SANE at a configuration of our own for the tests: only SANE's "test"
// backend (two virtual devices, test:0 and test:1, that need no hardware),
// with a small picture so that scans are quick; or no backend at all. Extra
// lines go into the backend's configuration (e.g. a status every read returns).
#include "tests/TestSupport.h"

#include <QDir>

#include <cstdlib>

inline bool UseSaneTestBackend(bool withDevices, const QByteArray& extra = QByteArray())
{
    // SANE reads the variable when it first starts in a process, so the folder
    // stays the same and only its files change.
    const QString folder = TestRoot() + QStringLiteral("/sane");
    if (!QDir().mkpath(folder))
        return false;
    setenv("SANE_CONFIG_DIR", QFile::encodeName(folder).constData(), 1);
    const QByteArray testConf = "number_of_devices 2\n"
                                "resolution 50.0\n"
                                "tl_x 0.0\n"
                                "tl_y 0.0\n"
                                "br_x 40.0\n"
                                "br_y 30.0\n" +
                                extra;
    return WriteTestFile(folder + QStringLiteral("/dll.conf"), withDevices ? QByteArray("test\n") : QByteArray()) &&
           WriteTestFile(folder + QStringLiteral("/test.conf"), testConf);
}
