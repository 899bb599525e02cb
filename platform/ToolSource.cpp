/*
 * Turns a refused source into an error message and decides whether a tool may go on. Both the
 * choice of an output and the filling of the source field wait on RefuseSource, which words its
 * message with SourceRefusedText and shows nothing when the refusal names no file.
 */
#include "platform/ToolSource.h"

#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

QString SourceOpenProblem(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("no file is named");
    if (QFileInfo(fileName).isDir())
        return QStringLiteral("it is a folder, not a file");
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        return QString();
    const QString why = DeviceReason(file);
    return why.isEmpty() ? QStringLiteral("it cannot be read") : why;
}

QString SourceRefusedText(const QString& text, const QString& file, const QString& reason)
{
    const QString name = QDir::toNativeSeparators(file);
    // The tool's own sentence may name the file already.
    if (text.contains(name))
        return reason.isEmpty() || text.contains(reason) ? text : text + QLatin1Char('\n') + reason;
    // With text "Bad", name "/a/b" and reason "empty", this gives "Bad" and, on the next line,
    // "/a/b: empty".
    return text + QLatin1Char('\n') + (reason.isEmpty() ? name : name + QStringLiteral(": ") + reason);
}

bool RefuseSource(QWidget* owner, const TSourceRefusal& refusal)
{
    if (!refusal.Refused())
        return false;
    ShowMessage(owner, SourceRefusedText(refusal.Text, refusal.File, refusal.Reason), MsgIcon::Error);
    return true;
}

QString ChooseOutputAfterSource(QWidget* owner, const std::function<TSourceRefusal()>& check,
                                const std::function<QString()>& chooseOutput)
{
    // Callers get the same empty string for a refusal and for an empty answer from chooseOutput.
    return RefuseSource(owner, check()) ? QString() : chooseOutput();
}

bool TakeChosenSource(QWidget* owner, QLineEdit* field, const QString& file, const TSourceRefusal& refusal)
{
    if (RefuseSource(owner, refusal))
        return false;
    field->setText(file);
    return true;
}
