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

#include <functional>

QString GeneratedFileText(const QString& fileName)
{
    return QStringLiteral("The file has been generated:\r\n") + QDir::toNativeSeparators(fileName);
}

namespace {

// Asks the desktop to open the file's folder; notOpened runs when no file
// manager could be asked or the desktop's opener reports that it opened
// nothing. The answer may come after this returns.
void OpenFolderOf(const QString& fileName, const std::function<void()>& notOpened)
{
    // Opening a folder URL leaves the choice of file manager to the desktop;
    // the file's own name is never handed to a program as an argument.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(fileName).absolutePath());
    // The desktop's opener says whether anything opened the folder; asked
    // through its launcher alone, a desktop without a file manager would
    // leave the user without a word.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(folder))
            notOpened();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, notOpened](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            notOpened();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, notOpened](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        notOpened();
    });
    process->start(opener, {folder.toString()});
}

} // namespace

void ShowFileInFolder(QWidget* owner, const QString& fileName)
{
    const QPointer<QWidget> guard(owner);
    OpenFolderOf(fileName, [guard, fileName] {
        // An opener still running when the program quits is stopped with it;
        // by then no window may be made to say so.
        if (QCoreApplication::closingDown())
            return;
        ShowMessage(guard.data(), GeneratedFileText(fileName), MsgIcon::Information);
    });
}

void OpenFileFolder(const QString& fileName)
{
    OpenFolderOf(fileName, [] {});
}

QString GeneratedDoneText(const QString& doneText, const QString& fileName)
{
    return doneText + QStringLiteral("\r\n") + QDir::toNativeSeparators(fileName);
}
