// Outputs made beside the file the user named.
#include "platform/BesideFile.h"

#include "platform/FreeFile.h"
#include "platform/OutputFileMode.h"
#include "platform/WriteFailure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

QString WrittenTarget(const QString& fileName)
{
    const QString name = QFileInfo(fileName).absoluteFilePath();
    QFileInfo info(name);
    // As deep as the system itself follows links; a loop names no file.
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink())
            return info.absoluteFilePath();
        info.setFile(info.symLinkTarget());
    }
    return name;
}

QString FreeFileBeside(const QString& target, const QString& ext, QString* reason)
{
    const QFileInfo info(WrittenTarget(target));
    // A part made beside a part of ours (a silent video that takes its music
    // in another) is named after the output it stands for, once.
    static const QRegularExpression sideName(QStringLiteral("^\\.~(.+)\\.part\\d+$"));
    const QRegularExpressionMatch side = sideName.match(info.completeBaseName());
    const QString name = side.hasMatch() ? side.captured(1) : info.completeBaseName();
    const QString base = info.absolutePath() + QStringLiteral("/.~") + name + QStringLiteral(".part");
    return CreateFreeFile([&](int n) { return base + QString::number(n) + ext; }, 1000, reason);
}

QString OutputOfSideFile(const QString& file)
{
    static const QRegularExpression sideName(QStringLiteral("^\\.~(.+)\\.part\\d+(\\.[^./]*)?$"));
    const QFileInfo info(file);
    const QRegularExpressionMatch side = sideName.match(info.fileName());
    if (!side.hasMatch())
        return file;
    return info.absolutePath() + QStringLiteral("/") + side.captured(1) + side.captured(2);
}

QString KeepFileBeside(const QString& file, const QString& target)
{
    const QFileInfo info(WrittenTarget(target));
    const QString suffix = QFileInfo(file).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    const QString base = info.absolutePath() + QStringLiteral("/") + info.completeBaseName()
                         + QString::number(QDateTime::currentMSecsSinceEpoch());
    // An empty file of ours takes the name first; the rename then replaces
    // only it.
    const QString kept = CreateFreeFile(
        [&](int n) { return base + (n ? QStringLiteral("_%1").arg(n) : QString()) + ext; }, 1000);
    if (kept.isEmpty())
        return file;
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) != 0) {
        QFile::remove(kept);
        return file;
    }
    return kept;
}

TBesideFile::TBesideFile(const QString& target) : target_(WrittenTarget(target))
{
    const QString suffix = QFileInfo(target_).suffix();
    name_ = FreeFileBeside(target_, suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix, &ErrorText);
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
