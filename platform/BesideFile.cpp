// Outputs made beside the file the user named.
#include "platform/BesideFile.h"

#include "platform/FreeFile.h"
#include "platform/OutputFileMode.h"
#include "platform/WriteFailure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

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
    const QString folder = info.absolutePath() + QStringLiteral("/.~") + info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    name_ = CreateFreeFile([&](int n) { return folder + QStringLiteral(".part") + QString::number(n) + ext; }, 1000,
                           &ErrorText);
}

TBesideFile::~TBesideFile()
{
    Discard();
}

bool TBesideFile::Commit()
{
    if (name_.isEmpty())
        return false;
    // Made private; the output is not.
    GivePlainWriteMode(name_, target_);
    if (std::rename(QFile::encodeName(name_).constData(), QFile::encodeName(target_).constData()) != 0) {
        ErrorText = SystemReason(errno);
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
