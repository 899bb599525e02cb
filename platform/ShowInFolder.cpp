#include "platform/ShowInFolder.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

QString GeneratedFileText(const QString& fileName)
{
    return QStringLiteral("The file has been generated:\r\n") + QDir::toNativeSeparators(fileName);
}

void ShowFileInFolder(QWidget* owner, const QString& fileName)
{
    // Opening a folder URL leaves the choice of file manager to the desktop;
    // the file's own name is never handed to a program as an argument.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(fileName).absolutePath());
    const QPointer<QWidget> guard(owner);
    const auto tell = [guard, fileName] {
        // An opener still running when the program quits is stopped with it;
        // by then no window may be made to say so.
        if (QCoreApplication::closingDown())
            return;
        ShowMessage(guard.data(), GeneratedFileText(fileName), MsgIcon::Information);
    };
    // The desktop's opener says whether anything opened the folder; asked
    // through its launcher alone, a desktop without a file manager would
    // leave the user without a word.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(folder))
            tell();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            tell();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        tell();
    });
    process->start(opener, {folder.toString()});
}
