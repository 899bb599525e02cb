#pragma once
// The two small things every caller of FFmpeg needs: an error code as text,
// and a file name as a URL that can only mean a local file (so that a name
// such as "http://..." or "concat:..." never reaches another protocol).
#include <QByteArray>
#include <QString>

QString AvErrorText(int err);
// "file:" followed by the absolute path in the file system's encoding.
QByteArray AvFileUrl(const QString& fileName);
