/*
 * Fills a zeroed stack buffer with libavutil's error text, and resolves relative names against the
 * current directory for URLs.
 */
#include "platform/AvText.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/error.h>
}

QString AvErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromLocal8Bit(buf);
}

QByteArray AvFileUrl(const QString& fileName)
{
    return "file:" + QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
}
