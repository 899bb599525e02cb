// What the user is told of a video that ended before all its frames were made.
#include "media/VideoOutcome.h"

#include "media/SoundTools.h"

#include <QDir>

#include <cerrno>
#include <cstring>

QString StoppedVideoText(const QString& fileName, int lengthMs)
{
    if (lengthMs <= 0)
        return QStringLiteral("The video was stopped before its first frame was made: nothing has been saved as:\r\n")
               + QDir::toNativeSeparators(fileName);
    QString length;
    FormatPlayTime(lengthMs, length);
    return QStringLiteral("The video was stopped. What was made before Stop (%1) has been saved as:\r\n").arg(length)
           + QDir::toNativeSeparators(fileName);
}

QString LateStopVideoText(const QString& fileName)
{
    return QStringLiteral("Stop came after the video was made to its end: the whole video has been saved as:\r\n")
           + QDir::toNativeSeparators(fileName);
}

QString FullDiskReason(const QString& text)
{
    // The match is on the wording strerror gives at this moment, so text has to carry the same
    // words in the same language; no error number is looked at. The three are tried in this order,
    // and the first one found is returned alone, without the rest of text around it.
    for (const int error : {ENOSPC, EFBIG, EDQUOT}) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        if (text.contains(reason))
            return reason;
    }
    return QString();
}
