// An output and the files beside it take their names together, after one
// last look at the stop: a stop or a failure at that moment leaves every
// older file as it was. And every output of the program takes its name that
// way: no other code renames a file over another or commits a file written
// beside its name.
#include "platform/BesideFile.h"
#include "platform/WriteFailure.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

const QByteArray OlderSound("older sound");
const QByteArray OlderLyrics("older lyrics");
const QByteArray OlderKaraoke("older karaoke lyrics");

// The files of dir, with their bytes ("<folder>" for a folder).
std::map<QString, QByteArray> Contents(const QString& dir)
{
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        files[info.fileName()] = info.isDir() ? QByteArray("<folder>") : ReadTestFile(info.filePath());
    return files;
}

// Where a file of the program puts a file under another's name, or commits
// a file written beside its name, without the one place that asks the stop
// first: "file: line" for each.
QStringList UnstoppedPlacements(const std::map<QString, QString>& sources)
{
    // Renames of every kind (std::rename, ::rename, renameat, QFile::rename,
    // QDir::rename, std::filesystem::rename), Qt's own file written beside
    // its name, and a commit that names no stop.
    static const QRegularExpression places(
        QStringLiteral(R"(\brename(at2?)?\s*\(|\bQSaveFile\b|\bcommit\s*\(\s*\)|[.>]\s*Commit\s*\(\s*\))"));
    // The one place: TBesideFile, PutInPlace and TOutputFile's commit, each
    // asking its stop.
    static const QStringList asking = {QStringLiteral("platform/BesideFile.cpp"),
                                       QStringLiteral("platform/WriteFailure.h")};
    QStringList found;
    for (const auto& [file, code] : sources) {
        if (asking.contains(file))
            continue;
        const QStringList lines = code.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(places))
                found << QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(lines[i].trimmed());
    }
    return found;
}

std::map<QString, QString> ProgramSources()
{
    const QDir root(QDir::cleanPath(TestDataDir() + QStringLiteral("/../..")));
    std::map<QString, QString> sources;
    for (const QString& path : ProgramSourceFiles(root.path())) {
        const QString file = root.relativeFilePath(path);
        sources[file] = ProgramCode(file);
    }
    return sources;
}

} // namespace

TEST(OutputGroup, TheOutputAndItsFilesTakeTheirNamesTogetherOrNotAtAll)
{
    enum class Then { Stopped, Placed, OutputRefused, LyricsRefused };
    struct Case {
        const char* what;
        Then then;
    };
    const Case cases[] = {
        {"the stop comes at the last moment", Then::Stopped},
        {"nothing stops it", Then::Placed},
        {"the output's name takes no file", Then::OutputRefused},
        {"the lyrics' name takes no file", Then::LyricsRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = MakeTestDir(QStringLiteral("outputgroup"));
        const QString sound = dir + QStringLiteral("/song.mp3");
        const QString lyrics = dir + QStringLiteral("/song.lrc");
        const QString karaoke = dir + QStringLiteral("/song.qzklok");
        if (c.then == Then::OutputRefused)
            ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("song.mp3/inside")));
        else
            ASSERT_TRUE(WriteTestFile(sound, OlderSound));
        if (c.then == Then::LyricsRefused)
            ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("song.lrc/inside")));
        else
            ASSERT_TRUE(WriteTestFile(lyrics, OlderLyrics));
        ASSERT_TRUE(WriteTestFile(karaoke, OlderKaraoke));
        const std::map<QString, QByteArray> older = Contents(dir);

        int asked = 0;
        bool askedBeforeAnyRename = true;
        {
            TOutputGroup group;
            const QString soundPart = group.Add(sound);
            const QString lyricsPart = group.Add(lyrics);
            ASSERT_FALSE(soundPart.isEmpty());
            ASSERT_FALSE(lyricsPart.isEmpty());
            ASSERT_TRUE(WriteTestFile(soundPart, "new sound"));
            ASSERT_TRUE(WriteTestFile(lyricsPart, "new lyrics"));
            group.Remove(karaoke);
            const bool placed = group.Commit(TOutputStop([&] {
                ++asked;
                askedBeforeAnyRename = askedBeforeAnyRename && Contents(dir).size() == older.size() + 2;
                return c.then == Then::Stopped;
            }));
            EXPECT_EQ(placed, c.then == Then::Placed);
            // What stopped it, or the file that did not take its name.
            const QString why = c.then == Then::Stopped         ? QStringLiteral("Stopped.")
                                : c.then == Then::OutputRefused ? QDir::toNativeSeparators(sound)
                                : c.then == Then::LyricsRefused ? QDir::toNativeSeparators(lyrics)
                                                                : QString();
            EXPECT_EQ(group.ErrorText.isEmpty(), why.isEmpty()) << group.ErrorText.toStdString();
            EXPECT_TRUE(group.ErrorText.contains(why)) << group.ErrorText.toStdString();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(askedBeforeAnyRename);

        std::map<QString, QByteArray> expected = older;
        // A name that takes no file, whichever it is, is found before any
        // file takes its own.
        if (c.then == Then::Placed) {
            expected["song.mp3"] = "new sound";
            expected["song.lrc"] = "new lyrics";
            expected.erase("song.qzklok");
        }
        EXPECT_EQ(Contents(dir), expected);
    }
}

TEST(OutputGroup, AStoppedOutputOfItsOwnLeavesTheOlderFile)
{
    const QString dir = MakeTestDir(QStringLiteral("besidestop"));
    const QString target = dir + QStringLiteral("/show.avi");
    ASSERT_TRUE(WriteTestFile(target, OlderSound));
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        {
            TBesideFile file(target);
            ASSERT_TRUE(WriteTestFile(file.FileName(), stop ? "stopped video" : "whole video"));
            std::atomic<bool> flag{stop};
            EXPECT_EQ(file.Commit(&flag), !stop);
        }
        {
            TOutputFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(stop ? "stopped save" : "whole save"), stop ? 12 : 10);
            EXPECT_EQ(file.commit(TOutputStop([stop] { return stop; })), !stop);
        }
        EXPECT_EQ(ReadTestFile(target), stop ? OlderSound : QByteArray("whole save"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("show.avi")});
    }
}

// No code of the program puts a file in another's place but the one place
// that asks the stop first; a rename or a commit planted anywhere else is
// found.
TEST(OutputGroup, EveryOutputTakesItsNameWhereItsStopIsAsked)
{
    std::map<QString, QString> sources = ProgramSources();
    ASSERT_GT(sources.size(), 100u);
    ASSERT_TRUE(sources.count(QStringLiteral("platform/BesideFile.cpp")));
    EXPECT_TRUE(sources[QStringLiteral("platform/BesideFile.cpp")].contains(QStringLiteral("std::rename(")));
    EXPECT_EQ(UnstoppedPlacements(sources), QStringList());

    sources[QStringLiteral("enhanced/Planted.cpp")] =
        QStringLiteral("bool Put(const QByteArray& a, const QByteArray& b)\n{\n    return ::rename(a, b) == 0;\n}\n");
    sources[QStringLiteral("slideshow/Planted.cpp")] = QStringLiteral(
        "bool Save(const QString& name)\n{\n    QSaveFile f(name);\n    return f.open(QIODevice::WriteOnly) && f.commit();\n}\n");
    sources[QStringLiteral("media/Planted.cpp")] =
        QStringLiteral("void Keep(TBesideFile& file)\n{\n    file.Commit();\n    QFile::rename(x, y);\n}\n");
    EXPECT_EQ(UnstoppedPlacements(sources),
              (QStringList{QStringLiteral("enhanced/Planted.cpp:3: return ::rename(a, b) == 0;"),
                           QStringLiteral("media/Planted.cpp:3: file.Commit();"),
                           QStringLiteral("media/Planted.cpp:4: QFile::rename(x, y);"),
                           QStringLiteral("slideshow/Planted.cpp:3: QSaveFile f(name);"),
                           QStringLiteral("slideshow/Planted.cpp:4: return f.open(QIODevice::WriteOnly) && f.commit();")}));
}
