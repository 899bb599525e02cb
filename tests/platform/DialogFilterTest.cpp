// The filters of the program's file dialogs, read from the program's sources
// and handed to the toolkit's own dialog: each lists the files it names.
#include "platform/DialogFilter.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The text of the string literals of a C++ source, comments left out;
// literals standing side by side are one.
QStringList StringLiterals(const QString& source)
{
    QStringList literals;
    bool joining = false;  // only blanks since the last literal ended
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('/') && i + 1 < source.size() && source[i + 1] == QLatin1Char('/')) {
            i = source.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
        } else if (c == QLatin1Char('/') && i + 1 < source.size() && source[i + 1] == QLatin1Char('*')) {
            i = source.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            for (++i; i < source.size() && source[i] != QLatin1Char('\''); ++i)
                if (source[i] == QLatin1Char('\\'))
                    ++i;
            joining = false;
        } else if (c == QLatin1Char('"')) {
            QString text;
            for (++i; i < source.size() && source[i] != QLatin1Char('"'); ++i) {
                if (source[i] == QLatin1Char('\\') && i + 1 < source.size())
                    ++i;
                text += source[i];
            }
            if (joining)
                literals.last() += text;
            else
                literals.append(text);
            joining = true;
            continue;
        } else if (!c.isSpace()) {
            joining = false;
        }
    }
    return literals;
}

// A literal written as a whole filter of either form.
bool IsDialogFilter(const QString& text)
{
    // "*", "*.*" or "*.ext", one or more, as a filter names the files it lists.
    static const QString pattern = QStringLiteral("\\*(\\.(\\w+|\\*))?");
    static const QRegularExpression patterns(QStringLiteral("^\\s*%1([;\\s]+%1)*\\s*$").arg(pattern));
    static const QRegularExpression toolkit(QStringLiteral("\\(%1([;\\s]+%1)*\\)\\s*$").arg(pattern));
    if (text.contains(QLatin1Char('|'))) {
        const QStringList parts = text.split(QLatin1Char('|'));
        bool any = false;
        for (qsizetype i = 1; i < parts.size(); i += 2) {
            if (!parts[i].trimmed().isEmpty() && !patterns.match(parts[i]).hasMatch())
                return false;
            any = any || !parts[i].trimmed().isEmpty();
        }
        return any;
    }
    const QStringList entries = text.split(QStringLiteral(";;"));
    return std::all_of(entries.begin(), entries.end(), [](const QString& e) { return toolkit.match(e).hasMatch(); });
}

// Every dialog filter written in the program's folders.
QStringList ProgramFilters()
{
    QStringList filters;
    for (const QString& path : ProgramSourceFiles(QStringLiteral(QZ_SOURCE_DIR))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& literal : StringLiterals(QString::fromUtf8(file.readAll())))
            if (IsDialogFilter(literal) && !filters.contains(literal))
                filters.append(literal);
    }
    return filters;
}

// The extensions a filter names ("*.exe" names "exe"); all when it names
// every file.
QStringList NamedExtensions(const QString& filter, bool& everyFile)
{
    static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
    static const QRegularExpression anything(QStringLiteral("(^|[|;(\\s])\\*(\\.\\*)?($|[|;)\\s])"));
    everyFile = anything.match(filter).hasMatch();
    QStringList list;
    for (auto it = extension.globalMatch(filter); it.hasNext();) {
        const QString ext = it.next().captured(1);
        if (!list.contains(ext))
            list.append(ext);
    }
    return list;
}

struct ListedBy {
    QStringList Entries;            // the entries the dialog offers
    QList<QStringList> Files;       // what each lists
};

// What the toolkit's dialog lists under each entry of filter in folder.
ListedBy ListInDialog(const QString& folder, const QString& filter)
{
    QFileDialog dialog(nullptr, QString(), folder, DialogNameFilters(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    ListedBy listed;
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return listed;
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { loaded = loaded || QDir(path) == QDir(folder); });
    EXPECT_TRUE(WaitUntil([&] { return loaded; }));
    // Each entry the user picks is applied when the model sorts again.
    int sorts = 0;
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&sorts] { ++sorts; });
    for (const QString& entry : dialog.nameFilters()) {
        const int before = sorts;
        dialog.selectNameFilter(entry);
        EXPECT_TRUE(WaitUntil([&] { return sorts > before; })) << entry.toStdString();
        listed.Entries.append(entry);
        listed.Files.append(ListedFileNames(dialog));
    }
    return listed;
}

} // namespace

TEST(DialogFilter, EveryFilterOfTheProgramListsTheFilesItNames)
{
    struct Case {
        QString Filter;
        QStringList Extensions;  // listed, besides those the filter spells out
        bool EveryFile = false;
    };
    std::vector<Case> cases;
    const QStringList tree = ProgramFilters();
    // The filters the games and the book save with are among those read.
    for (const char* known : {"EXE |*.exe", "EXE 文件|*.exe", "Icons (*.ico)|*.ico"})
        EXPECT_TRUE(tree.contains(QString::fromUtf8(known))) << known;
    for (const QString& filter : tree)
        cases.push_back({filter, {}, false});
    // Forms no program filter uses today.
    cases.push_back({QStringLiteral("Pictures|*.bmp;*.jpg|Icons (*.ico)|*.ico"), {}, false});
    cases.push_back({QStringLiteral("Everything|"), {}, true});
    cases.push_back({QStringLiteral("Album (*.qzalbum)|"), {}, false});
    cases.push_back({QStringLiteral("Pictures (*.bmp *.jpg);;All files (*)"), {}, true});

    // One file of every kind named anywhere, a kind none names, and a folder.
    const QString folder = MakeTestDir(QStringLiteral("filter kinds"));
    QStringList all = {QStringLiteral("a.zzq")};
    for (Case& c : cases) {
        bool every = false;
        c.Extensions = NamedExtensions(c.Filter, every);
        c.EveryFile = c.EveryFile || every;
        for (const QString& ext : c.Extensions)
            if (!all.contains(QStringLiteral("a.") + ext))
                all.append(QStringLiteral("a.") + ext);
    }
    for (const QString& name : all)
        ASSERT_TRUE(WriteTestFile(folder + QLatin1Char('/') + name, "x"));
    QDir(folder).mkdir(QStringLiteral("sub"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter.toStdString());
        const ListedBy listed = ListInDialog(folder, c.Filter);
        ASSERT_FALSE(listed.Entries.isEmpty());
        QSet<QString> union_;
        for (qsizetype i = 0; i < listed.Entries.size(); ++i) {
            // Every entry shows what it lists, and lists something.
            EXPECT_TRUE(listed.Entries[i].endsWith(QLatin1Char(')'))) << listed.Entries[i].toStdString();
            EXPECT_FALSE(listed.Files[i].isEmpty()) << listed.Entries[i].toStdString();
            for (const QString& f : listed.Files[i])
                union_.insert(f);
        }
        QSet<QString> expected;
        for (const QString& ext : c.Extensions)
            expected.insert(QStringLiteral("a.") + ext);
        if (c.EveryFile)
            expected = QSet<QString>(all.begin(), all.end());
        EXPECT_EQ(union_, expected) << "listed: " << QStringList(union_.values()).join(' ').toStdString();
    }
}

TEST(DialogFilter, EachPatternIsShownOnceBesideItsName)
{
    const struct {
        const char* Filter;
        const char* Shown;
    } cases[] = {
        {"EXE |*.exe", "EXE (*.exe)"},
        {"Icons (*.ico)|*.ico", "Icons (*.ico)"},
        {"All supported formats (*.lrc;*.qzklok)|*.lrc;*.qzklok|LRC (*.lrc)|*.lrc",
         "All supported formats (*.lrc *.qzklok);;LRC (*.lrc)"},
        {"Wav file(*.wav) (*.wav)", "Wav file (*.wav)"},
        {"Scenes (*.x)|*.x|", "Scenes (*.x)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogNameFilters(QString::fromUtf8(c.Filter)), QString::fromUtf8(c.Shown)) << c.Filter;
}
