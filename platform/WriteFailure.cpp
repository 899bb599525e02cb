#include "platform/WriteFailure.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

#include <unistd.h>

QString SystemReason(int error)
{
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

QString DeviceReason(const QFileDevice& device)
{
    if (device.error() == QFileDevice::NoError)
        return QString();
    // A write that could not start (a file written beside its name refuses
    // to begin over a file it may not replace): where the file under the
    // name stands and cannot be written, the system says why (a read-only
    // disk, no permission); the toolkit only that it is not writable.
    if (device.error() == QFileDevice::WriteError && !device.isOpen()) {
        const QByteArray name = QFile::encodeName(device.fileName());
        if (!name.isEmpty() && ::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0)
            return SystemReason(errno);
    }
    const QString text = device.errorString();
    // Qt's placeholder for a device that never said why.
    return text == QLatin1String("Unknown error") ? QString() : text;
}

QString CannotWriteText(const QString& fileName, const QString& reason)
{
    const QString line = QStringLiteral("Cannot write the file ") + QDir::toNativeSeparators(fileName);
    return reason.isEmpty() ? line : line + QStringLiteral(": ") + reason;
}

QString WriteFailureText(const QString& text, const QString& fileName, const QString& reason)
{
    const QString file = QDir::toNativeSeparators(fileName);
    // An engine's own sentence may name the file already.
    const bool reasonNamesFile = !file.isEmpty() && reason.contains(file);
    const QString head = text.trimmed();
    if (head.isEmpty())
        return reasonNamesFile ? reason : CannotWriteText(fileName, reason);
    const bool named = head.contains(file);
    if (named && (reason.isEmpty() || head.contains(reason)))
        return head;
    return head + QLatin1Char('\n') + (named || reasonNamesFile ? reason : CannotWriteText(fileName, reason));
}

bool SaveWholeFile(const QString& fileName, const QByteArray& bytes, QString& errorText)
{
    TOutputFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit(NoStop)) {
        errorText = CannotWriteText(fileName, DeviceReason(file));
        return false;
    }
    return true;
}

void ShowWriteFailure(QWidget* owner, TWriter writer, const QString& text)
{
    ShowWriterMessage(static_cast<int>(writer), owner, text, MsgIcon::Error);
}
