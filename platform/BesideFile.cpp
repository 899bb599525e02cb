// Outputs made beside the file the user named.
#include "platform/BesideFile.h"

#include "platform/FreeFile.h"
#include "platform/OutputFileMode.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString FreeFileBeside(const QString& target, const QString& ext, QString* reason)
{
    const QFileInfo info(target);
    const QString base = info.absolutePath() + QStringLiteral("/") + info.completeBaseName()
                         + QString::number(QDateTime::currentMSecsSinceEpoch());
    return CreateFreeFile(
        [&](int n) { return base + (n ? QStringLiteral("_%1").arg(n) : QString()) + ext; }, 1000, reason);
}

TBesideFile::TBesideFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(target_);
    const QString suffix = info.suffix();
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.qzvideo-XXXXXX")
                        + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix));
    temp.setAutoRemove(false);
    if (temp.open())
        name_ = temp.fileName();
    else
        ErrorText = temp.errorString();
}

TBesideFile::~TBesideFile()
{
    Discard();
}

bool TBesideFile::Commit()
{
    if (name_.isEmpty())
        return false;
    // Written in private; the video is not.
    GivePlainWriteMode(name_, target_);
    if (std::rename(QFile::encodeName(name_).constData(), QFile::encodeName(target_).constData()) != 0) {
        ErrorText = QString::fromLocal8Bit(std::strerror(errno));
        Discard();
        return false;
    }
    name_.clear();
    return true;
}

void TBesideFile::Discard()
{
    if (!name_.isEmpty())
        QFile::remove(name_);
    name_.clear();
}
