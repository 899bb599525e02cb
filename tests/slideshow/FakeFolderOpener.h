#pragma once
// The desktop's opener of folders, standing in for the file manager in tests
// of what the program does once it has written a file.
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// The desktop's opener of folders stands in for the file manager: it notes
// what it was asked to open and ends with code.
class FakeFolderOpener {
public:
    FakeFolderOpener(const QString& dir, int code) : bin(dir + QStringLiteral("/bin")), asked(dir + QStringLiteral("/asked"))
    {
        QDir().mkpath(bin);
        QFile::remove(asked);
        const QString script = bin + QStringLiteral("/xdg-open");
        WriteTestFile(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(asked).arg(code).toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    }
    ~FakeFolderOpener() { qputenv("PATH", path); }
    // The URL it was asked to open, once it has ended and been heard of.
    QString Asked() const
    {
        WaitUntil([this] {
            return QFileInfo::exists(asked) && QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
        });
        return QString::fromUtf8(ReadTestFile(asked));
    }

private:
    QString bin;
    QString asked;
    QByteArray path;
};

