#include "platform/DialogFilter.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Brackets at the end of a name that hold file patterns: "(*.a;*.b)",
// "(*.a *.b)", "(*)".
const QRegularExpression& TrailingPatterns()
{
    static const QRegularExpression re(QStringLiteral("\\s*\\(([^()]*[*?][^()]*)\\)\\s*$"));
    return re;
}

QStringList SplitPatterns(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// name and patterns as one entry of the toolkit's filter.
QString Entry(QString name, const QString& patterns)
{
    QStringList list = SplitPatterns(patterns);
    // The name loses the patterns it shows; they count when the bar gave none.
    for (QRegularExpressionMatch m = TrailingPatterns().match(name); m.hasMatch();
         m = TrailingPatterns().match(name)) {
        if (list.isEmpty())
            list = SplitPatterns(m.captured(1));
        name.truncate(m.capturedStart());
    }
    list.removeDuplicates();
    if (list.isEmpty())
        list.append(QStringLiteral("*"));
    name = name.trimmed();
    const QString shown = list.join(QLatin1Char(' '));
    return (name.isEmpty() ? shown : name) + QStringLiteral(" (") + shown + QLatin1Char(')');
}

} // namespace

QString DialogNameFilters(const QString& filter)
{
    if (filter.trimmed().isEmpty())
        return QString();
    QStringList entries;
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i < parts.size(); i += 2) {
            const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
            // The closing bar of "Name|*.a|" ends the list.
            if (parts[i].trimmed().isEmpty() && patterns.trimmed().isEmpty())
                continue;
            entries.append(Entry(parts[i], patterns));
        }
    } else {
        // The toolkit's own form: the patterns are in the last brackets, or
        // an entry with wildcards and no brackets is nothing but patterns.
        for (const QString& part : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
            const bool onlyPatterns = !TrailingPatterns().match(part).hasMatch()
                                      && (part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?')));
            entries.append(Entry(part, onlyPatterns ? part : QString()));
        }
    }
    return entries.join(QStringLiteral(";;"));
}
