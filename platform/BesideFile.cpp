// Outputs made beside the file the user named.
#include "platform/BesideFile.h"

#include "platform/FreeFile.h"
#include "platform/OutputFileMode.h"
#include "platform/WriteFailure.h"

#include <QDateTime>
#include <QDir>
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

bool PutInPlace(const QString& file, const QString& target, const TOutputStop& stop, QString* reason, int* error)
{
    if (error)
        *error = 0;
    // The last moment a stop counts: from here the output takes its name.
    if (stop.Stopped()) {
        if (reason)
            *reason = QStringLiteral("Stopped.");
        return false;
    }
    const QString to = WrittenTarget(target);
    // Made private; the output is not.
    GivePlainWriteMode(file, to);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(to).constData()) != 0) {
        const int why = errno;
        if (reason)
            *reason = SystemReason(why);
        if (error)
            *error = why;
        return false;
    }
    if (OutputNamedWatch)
        OutputNamedWatch(target);
    return true;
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

QString& NamedAsOutput(QString& text, const QString& file, const QString& output)
{
    return text.replace(QDir::toNativeSeparators(file), QDir::toNativeSeparators(output));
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

bool TBesideFile::Commit(const TOutputStop& stop)
{
    if (name_.isEmpty())
        return false;
    QString reason;
    if (!PutInPlace(name_, target_, stop, &reason)) {
        ErrorText = reason;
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

TOutputGroup::~TOutputGroup()
{
    Discard();
}

QString TOutputGroup::Add(const QString& target)
{
    auto part = std::make_unique<TBesideFile>(target);
    const QString name = part->FileName();
    if (name.isEmpty()) {
        ErrorText = CannotWriteText(target, part->ErrorText);
        return QString();
    }
    Parts.push_back(std::move(part));
    Targets << target;
    return name;
}

void TOutputGroup::Remove(const QString& file)
{
    Removed << file;
}

bool TOutputGroup::Commit(const TOutputStop& stop)
{
    ErrorText.clear();
    FailedFile.clear();
    Reason.clear();
    const auto failed = [this](int i, const QString& reason) {
        if (!ErrorText.isEmpty())
            return;
        FailedFile = Targets[i];
        Reason = reason;
        ErrorText = CannotWriteText(FailedFile, reason);
    };
    // Asked once for all of them: a stop comes before the first rename or
    // not at all.
    if (stop.Stopped()) {
        Discard();
        ErrorText = QStringLiteral("Stopped.");
        return false;
    }
    // A name that no file can take is found before any file takes its own.
    for (int i = 0; i < Targets.size(); ++i)
        if (QFileInfo(WrittenTarget(Targets[i])).isDir()) {
            failed(i, SystemReason(EISDIR));
            Discard();
            return false;
        }
    if (!Parts.empty() && !Parts.front()->Commit(NoStop)) {
        failed(0, Parts.front()->ErrorText);
        Discard();
        return false;
    }
    for (std::size_t i = 1; i < Parts.size(); ++i)
        if (!Parts[i]->Commit(NoStop))
            failed(int(i), Parts[i]->ErrorText);
    for (const QString& file : Removed)
        QFile::remove(file);
    Parts.clear();
    return ErrorText.isEmpty();
}

void TOutputGroup::Discard()
{
    // Each part deletes itself.
    Parts.clear();
}
