#include "platform/OutputName.h"

#include "platform/DialogFilter.h"
#include "platform/Folders.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"

#include <QRegularExpression>

namespace {

// The formats that go by more than one extension, each with all of them.
const QList<QStringList>& OtherSpellings()
{
    static const QList<QStringList> formats = {
        {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".jfif")},
        {QStringLiteral(".mpg"), QStringLiteral(".mpeg")},
        {QStringLiteral(".htm"), QStringLiteral(".html")},
        {QStringLiteral(".tif"), QStringLiteral(".tiff")},
    };
    return formats;
}

// The extensions "*.a" of the patterns filter lists; "*" and "*.*" name none.
QStringList FilterExtensions(const QString& filter)
{
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^*?.;\\s()|]+)(?=[\\s;)|]|$)"));
    for (auto it = pattern.globalMatch(DialogNameFilters(filter)); it.hasNext();)
        found << it.next().captured(1).toLower();
    return found;
}

// The extensions of the format whose extension is ext, lower case with
// their dot.
QStringList FormatExtensions(const QString& ext, const QString& filter)
{
    if (ext.isEmpty())
        return {};
    const QString own = ext.toLower();
    QStringList all{own};
    for (const QStringList& spellings : OtherSpellings())
        if (spellings.contains(own))
            all << spellings;
    all << FilterExtensions(filter);
    all.removeDuplicates();
    return all;
}

} // namespace

QString OutputFileName(const QString& name, const QString& ext, const QString& filter)
{
    if (name.isEmpty() || ext.isEmpty())
        return name;
    // A name that is nothing but an extension (".mp4") has none.
    const QString fileName = ExtractFileName(name);
    for (const QString& known : FormatExtensions(ext, filter))
        if (fileName.endsWith(known, Qt::CaseInsensitive) && fileName.size() > known.size())
            return name;
    return name + ext;
}

QString TakeOutputName(QWidget* owner, TWriter writer, const QString& chosen, const QString& ext,
                       const QString& filter)
{
    if (chosen.isEmpty())
        return QString();
    const QString name = OutputFileName(chosen, ext, filter);
    if (name != chosen && !ConfirmReplaceMadeNames(owner, writer, {name}))
        return QString();
    return name;
}
