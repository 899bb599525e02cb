// Import of albums kept inside slideshow programs of versions 1.5 to 1.7: the
// programs are built here (stub bytes, a version 0x0150 album, a trailer) and
// the import must keep every name, date, photo byte and sound, and refuse bad
// programs with the album left as it was.
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "album/kdStatusBar.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Fills the bitmap from a fixed formula, so the same arguments give the same picture in each run.
// The seed shifts each byte by 41 per step: seeds 1, 2 and 3 start at 41, 82 and 123, which keeps
// the three test photos distinct. A failed encode gives an empty array.
QByteArray SmallJpeg(int w, int h, int seed)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x * 5 + y * 9 + seed * 41) & 0xFF);
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 85) ? jpeg.Bytes() : QByteArray();
}

// A short WAV made by ffmpeg, so that its bytes are a real client's.
QByteArray ToneWav(const QString& dir, int hz)
{
    // The frequency is part of the name, so the 440 Hz and 660 Hz tones of one test directory do
    // not overwrite each other.
    const QString path = dir + QStringLiteral("/tone%1.wav").arg(hz);
    RunProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=%1:duration=0.3").arg(hz),
                QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-ac"), QStringLiteral("1"), path});
    return ReadTestFile(path);
}

// One photo as the test wants it stored. BuildExe writes these values into the program and the
// import test compares the loaded album against the same values.
struct OldPhoto {
    QString Name;
    QString Photographer;
    double ShootTime;
    QString Description;
    QByteArray Jpeg;
    QByteArray Sound;  // empty: no sound
    int Effect;
};

// The defaults describe a program that the import accepts. A refusal case bends one or two of
// these and leaves the rest valid, so that the refusal can be put down to that change.
struct ExeOptions {
    std::uint16_t Version = AlbumVersion150;
    bool AllowImport = true;
    QString Password;          // empty: none
    bool SixteenByteTrailer = false;
    int LengthError = 0;       // added to the stored file length
    int CountError = 0;        // added to the stored photo count
    char Magic0 = 'Q';
};

// Stub bytes, the album as an old program stored it, the trailer.
QByteArray BuildExe(const QList<OldPhoto>& photos, const ExeOptions& options)
{
    // The explicit length is needed because the literal holds a zero byte after the 0x90, which
    // would otherwise end it. Its 31 characters and the closing zero make 32.
    QByteArray exe("MZ\x90\x00 old slideshow player stub ", 32);
    for (int i = 0; i < 3000; ++i)
        exe.append(static_cast<char>((i * 37) & 0xFF));
    // With 32 stub bytes and 3000 filler bytes the album starts at 3032. It is deliberately not
    // zero, so an import that confuses offsets from the album with offsets from the file is
    // caught.
    const qint64 albumOffset = exe.size();

    TAlbumHeader header{};
    // The defaults go in first, because the lines below overwrite some of the same header with the
    // values under test.
    SetStartupHeaderDefaults(header);
    std::memcpy(header.Magic, "QZALBUM", 7);
    header.Magic[0] = options.Magic0;
    header.Version = options.Version;
    header.Title.Set(QStringLiteral("老相册"));
    // Only the stored count is bent; the photos written stay the same. With three photos, an error
    // of 1 stores 4 and an error of -100 stores -97.
    header.PhotoCount = static_cast<std::int32_t>(photos.size()) + options.CountError;
    header.AllowExeOutput = options.AllowImport ? 1 : 0;
    if (!options.Password.isEmpty()) {
        header.PasswordProtected = 1;
        // The header carries a check value made from the password, and the photo bytes are
        // enciphered separately below.
        header.PasswordCheck = PasswordCheckValue(options.Password);
    }
    QByteArray album = HeaderToBytes(header);
    for (const OldPhoto& p : photos) {
        TPhotoFileRecord15 rec{};
        rec.Name.Set(p.Name);
        rec.Photographer.Set(p.Photographer);
        rec.ShootTime = p.ShootTime;
        rec.Description.Set(p.Description);
        rec.PhotoSize = static_cast<std::int32_t>(p.Jpeg.size());
        rec.HasSound = p.Sound.isEmpty() ? 0 : 1;
        rec.Width = 64;
        rec.Height = 48;
        // Old programs counted the sound's offset from the album's start.
        rec.SoundOffset = static_cast<std::int32_t>(album.size() + sizeof(rec) + p.Jpeg.size());
        rec.SoundSize = static_cast<std::int32_t>(p.Sound.size());
        rec.Effect = p.Effect;
        // The record must be appended after its sound offset is worked out: until here
        // album.size() covers just the header and the earlier photos, and adding the record and
        // the JPEG lands on the first byte of this photo's sound.
        album.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        // pwdstream works on a copy, so the caller's JPEG stays plain for the later comparison.
        // The sound is appended unenciphered even when there is a password.
        QByteArray bytes = p.Jpeg;
        if (!options.Password.isEmpty())
            pwdstream(bytes, options.Password);
        album.append(bytes);
        album.append(p.Sound);
    }
    exe.append(album);
    exe.append(QByteArray(200, 'x'));  // what the program keeps after the album
    const std::uint32_t trailerSize = options.SixteenByteTrailer ? 16 : 12;
    // The short trailer is album offset, zero, file length. The 16-byte one puts one more word in
    // front, so its last 12 bytes have the same layout.
    std::uint32_t values[4] = {};
    int n = 0;
    if (options.SixteenByteTrailer)
        values[n++] = 0;  // the clip list of today's programs
    values[n++] = static_cast<std::uint32_t>(albumOffset);
    values[n++] = 0;
    // The stored length counts the trailer itself, which is not appended yet, hence the added
    // trailerSize. With no LengthError it equals the size of the finished file.
    values[n++] = static_cast<std::uint32_t>(exe.size() + trailerSize + options.LengthError);
    exe.append(reinterpret_cast<const char*>(values), static_cast<qsizetype>(trailerSize));
    return exe;
}

// The album lives in globals such as Photos, PhotoCount and AlbumModified, not in the window, so
// the fixture empties it both before and after each test.
class ExeImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("exeimport"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        // The three photos cover different shapes: one with all texts and a sound, one without
        // sound, and one with an empty photographer and description but with a sound. The
        // "$0000000A" ending the first description has to come back as part of the text.
        photos = {
            {QStringLiteral("长城"), QStringLiteral("老王"), 38000.25, QStringLiteral("第一天$0000000A"),
             SmallJpeg(64, 48, 1), ToneWav(dir, 440), 3},
            {QStringLiteral("Lake"), QStringLiteral("Ann"), 38001.5, QStringLiteral("no sound here"),
             SmallJpeg(64, 48, 2), QByteArray(), 0},
            {QStringLiteral("故宫"), QString(), 38002.75, QString(), SmallJpeg(64, 48, 3), ToneWav(dir, 660), 17},
        };
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }
    // The album open before an import: one photo, saved, not modified.
    void OpenPreviousAlbum()
    {
        // Needs an empty album, as the photo must land at index 0. The name and the modified flag
        // are set after the append, so they hold whatever the append does. No file is written
        // under that name.
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("kept"));
        photo.Photo = SmallJpeg(32, 32, 9);
        ASSERT_EQ(AppendPhoto(std::move(photo)), 0);
        AlbumFileName = dir + QStringLiteral("/previous.qzalbum");
        AlbumModified = false;
    }
    void ExpectPreviousAlbum()
    {
        // A fatal check, because the next line reads Photos[0].
        ASSERT_EQ(PhotoCount, 1);
        EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("kept"));
        EXPECT_EQ(AlbumFileName, dir + QStringLiteral("/previous.qzalbum"));
        EXPECT_FALSE(AlbumModified);
    }
    // The import of exe is refused with message (none when empty), the album
    // open before it left as it was.
    void ExpectRefused(const QString& exe, const QString& message, const QString& password)
    {
        // The order matters: the password answer has to be lined up before qzLoadExeSet, since the
        // prompt opens inside that call.
        OpenPreviousAlbum();
        ScriptedMessages messages;
        if (!password.isEmpty())
            AnswerPassword(password);
        EXPECT_FALSE(window->qzLoadExeSet(exe));
        // Comparing the whole list also fails on a surplus message, not just on a missing or
        // different one.
        EXPECT_EQ(ShownTexts(messages), message.isEmpty() ? QStringList{} : QStringList{message});
        ExpectPreviousAlbum();
        // Empties the album so that a following call, as in the loops over cases, can again append
        // its photo at index 0.
        NewAlbumModel();
    }
    QString WriteExe(const QByteArray& bytes, const QString& name = QStringLiteral("old.exe"))
    {
        // The check below is EXPECT and not ASSERT because googletest's fatal assertions return
        // without a value and so cannot be used in a function that returns one.
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    // Answers the album password prompt that the next import opens.
    static void AnswerPassword(const QString& password)
    {
        // The password is captured by value, because the callback runs when the prompt opens,
        // after this function has returned and its reference may be gone.
        OnNextDialog<QDialog>(
            [password](QDialog& dialog) {
                if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")))
                    edit->setText(password);
            },
            true, nullptr, 40);
    }
    QString dir;
    std::unique_ptr<TForm1> window;
    QList<OldPhoto> photos;
};

TEST_F(ExeImportTest, ImportKeepsNamesDatesPhotoBytesAndSounds)
{
    struct Case {
        const char* Label;
        QString Password;
        bool Sounds;
    };
    for (const Case& c : {Case{"plain", QString(), true}, Case{"password", QStringLiteral("秘密pw"), true},
                          Case{"no sounds", QString(), false}}) {
        SCOPED_TRACE(c.Label);
        // A copy, so that clearing the sounds does not change the fixture's photos for another
        // case.
        QList<OldPhoto> old = photos;
        if (!c.Sounds)
            for (OldPhoto& p : old)
                p.Sound.clear();
        ExeOptions options;
        options.Password = c.Password;
        const QString exe = WriteExe(BuildExe(old, options));
        // Starting from an open album shows that the import replaces it: the count must be 3
        // afterwards, not 4.
        OpenPreviousAlbum();
        ScriptedMessages messages;
        if (!c.Password.isEmpty())
            AnswerPassword(c.Password);
        ASSERT_TRUE(window->qzLoadExeSet(exe));
        EXPECT_TRUE(messages.Shown.isEmpty());
        ASSERT_EQ(PhotoCount, old.size());
        EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("老相册"));
        EXPECT_EQ(AlbumPassword, c.Password);
        for (int i = 0; i < PhotoCount; ++i) {
            const TPhotoHeader1& p = Photos[static_cast<size_t>(i)];
            EXPECT_EQ(p.Name.Get(), old[i].Name) << i;
            EXPECT_EQ(p.Photographer.Get(), old[i].Photographer) << i;
            // An exact comparison of doubles is fine here, as the value is meant to be carried
            // over unchanged and not recomputed.
            EXPECT_EQ(p.ShootTime, old[i].ShootTime) << i;
            EXPECT_EQ(p.Description.Get(), old[i].Description) << i;
            // In the password case the program holds enciphered bytes, so equality here proves
            // that the import deciphered them.
            EXPECT_EQ(p.Photo, old[i].Jpeg) << i;
            EXPECT_EQ(p.Effect, old[i].Effect) << i;
            EXPECT_EQ(p.HasSound, !old[i].Sound.isEmpty()) << i;
            if (p.HasSound) {
                // The sound plays from the program, from where its bytes lie.
                EXPECT_EQ(p.SoundFile, exe);
                QByteArray sound;
                // The record's offset counts from the album's start, while this read is from the
                // whole program, so the import must have added the album's offset of 3032.
                ASSERT_TRUE(LoadWaveFromAlbum(p.SoundFile, p.SoundOffset, sound, p.SoundSize)) << i;
                EXPECT_EQ(sound, old[i].Sound) << i;
            }
        }
        // A new album: no file yet, modified, counted in the status bar.
        EXPECT_TRUE(AlbumFileName.isEmpty());
        EXPECT_TRUE(AlbumModified);
        EXPECT_EQ(window->kdStb->PanelText(1), QStringLiteral("A total of %1 photos").arg(old.size()));
        NewAlbumModel();
    }
}

TEST_F(ExeImportTest, SoundReadFromTheProgramIsAWavThatFfprobeDecodes)
{
    const QString exe = WriteExe(BuildExe(photos, {}));
    ScriptedMessages messages;
    ASSERT_TRUE(window->qzLoadExeSet(exe));
    QByteArray sound;
    // The last photo is used because its sound lies behind all the other records, photos and
    // sounds, so an error in any earlier size would shift it.
    ASSERT_TRUE(LoadWaveFromAlbum(Photos[2].SoundFile, Photos[2].SoundOffset, sound, Photos[2].SoundSize));
    const QString wav = dir + QStringLiteral("/fromexe.wav");
    ASSERT_TRUE(WriteTestFile(wav, sound));
    QByteArray out;
    ASSERT_EQ(RunProgram(QStringLiteral("ffprobe"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                          QStringLiteral("csv=p=0"), wav},
                         &out),
              0);
    // The fields are codec, sample rate and channels: the 16-bit PCM that ffmpeg writes to WAV by
    // default, with the 8000 Hz and one channel that ToneWav asked for.
    EXPECT_EQ(QString::fromLatin1(out).trimmed(), QStringLiteral("pcm_s16le,8000,1"));
}

TEST_F(ExeImportTest, BadProgramsAreRefusedAndTheAlbumStaysAsItWas)
{
    const QString notPackage = QString::fromUtf8(ExeNotAPackageText);
    struct Case {
        const char* Label;
        ExeOptions Options;
        QString Message;          // empty: refused without a message of its own
        QString Answer;           // the password typed, when one is asked
    };
    // A difference of one byte either way must be refused, so the stored length has to match the
    // file size exactly.
    ExeOptions offByOne;
    offByOne.LengthError = 1;
    ExeOptions offByMinusOne;
    offByMinusOne.LengthError = -1;
    ExeOptions version160;
    version160.Version = AlbumVersion160;
    // Unlike the case above, this one also has the longer trailer. The expected text is the
    // version message, so the album must still be found through that trailer.
    ExeOptions today;
    today.Version = AlbumVersion160;
    today.SixteenByteTrailer = true;
    ExeOptions magic;
    magic.Magic0 = 'X';
    ExeOptions forbidden;
    forbidden.AllowImport = false;
    ExeOptions password;
    password.Password = QStringLiteral("right");
    // The header promises a fourth photo, but after the third come just the 200 filler bytes and
    // the trailer.
    ExeOptions tooMany;
    tooMany.CountError = 1;
    ExeOptions negative;
    negative.CountError = -100;
    // An empty message means that qzLoadExeSet returns false and shows nothing; the menu command
    // adds its own closing message, as the last test checks.
    const QList<Case> cases = {
        {"trailer one byte long", offByOne, notPackage, QString()},
        {"trailer one byte short", offByMinusOne, notPackage, QString()},
        {"version 0x0160", version160, QString::fromUtf8(ExeWrongVersionText), QString()},
        {"today's 16-byte trailer", today, QString::fromUtf8(ExeWrongVersionText), QString()},
        {"wrong magic", magic, QString::fromUtf8(ExeNotAnAlbumText), QString()},
        {"import not allowed", forbidden, QString::fromUtf8(ExeImportNotAllowedText), QString()},
        {"wrong password", password, QString::fromUtf8(ExeWrongPasswordText), QStringLiteral("wrong")},
        {"count past the file", tooMany, QString(), QString()},
        {"negative count", negative, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ExpectRefused(WriteExe(BuildExe(photos, c.Options)), c.Message, c.Answer);
    }
}

TEST_F(ExeImportTest, TruncatedAndForeignFilesAreRefused)
{
    const QByteArray good = BuildExe(photos, {});
    // A program cut inside its last photo's sound, with a trailer that fits
    // its new length: the photos run past the album's end.
    QByteArray cut = good.left(good.size() - 12 - 200 - 100);
    std::uint32_t values[3];
    std::memcpy(values, good.constData() + good.size() - 12, 12);
    // The length is rewritten for the shorter file. With the old one the program would be refused
    // for its trailer, and the check on the photos would not be reached.
    values[2] = static_cast<std::uint32_t>(cut.size() + 12);
    cut.append(reinterpret_cast<const char*>(values), 12);
    // The trailer pointing past the file.
    QByteArray pastEnd = good;
    const std::uint32_t far = 0x7FFFFFF0;
    // Overwrites the first trailer word, the album offset. The length word stays right, so the
    // trailer is accepted and the refusal comes from finding no album there.
    std::memcpy(pastEnd.data() + pastEnd.size() - 12, &far, 4);
    struct Case {
        const char* Label;
        QByteArray Bytes;
        QString Message;
    };
    // "MZ tiny" has 7 bytes, fewer than a trailer needs. The 5000 letters are long enough, but
    // their last word does not give the length 5000.
    const QList<Case> cases = {
        {"cut inside a sound", cut, QString()},
        {"album offset past the end", pastEnd, QString::fromUtf8(ExeNotAnAlbumText)},
        {"no trailer at all", QByteArray("MZ tiny"), QString::fromUtf8(ExeNotAPackageText)},
        {"not a program", QByteArray(5000, 'a'), QString::fromUtf8(ExeNotAPackageText)},
        {"empty", QByteArray(), QString::fromUtf8(ExeNotAPackageText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ExpectRefused(WriteExe(c.Bytes, QStringLiteral("bad.exe")), c.Message, QString());
    }
    ScriptedMessages messages;
    // Only the result is checked for a missing file; ScriptedMessages is there to take any message
    // box that comes up.
    EXPECT_FALSE(window->qzLoadExeSet(dir + QStringLiteral("/missing.exe")));
}

// The menu command: its question, the save question, the chosen file, and
// the closing message after any failure.
TEST_F(ExeImportTest, MenuCommandAsksFirstAndReportsAFailedImport)
{
    // Static, so the lambda can read it without a capture and sees the file that each block below
    // chooses.
    static QString chosen;
    window->ChooseExeFile = [](QWidget*) { return chosen; };
    chosen = WriteExe(BuildExe(photos, {}));
    {
        ScriptedMessages messages;
        // No to the opening question must end the command before any import, so the album stays
        // empty.
        messages.Queue(MsgResult::No);
        window->EXE1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("该命令只能导入多年前的1.x版生成的EXE相册。\n\n提示：")));
        EXPECT_TRUE(messages.Shown[0].Text.endsWith(QStringLiteral("\n\n您是否要继续载入1.x版生成的EXE？")));
        EXPECT_EQ(PhotoCount, 0);
    }
    {
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        window->EXE1Click();
        // Just the opening question: the album is still new and unmodified, so there is nothing to
        // ask about saving.
        EXPECT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(PhotoCount, photos.size());
        EXPECT_EQ(window->kdStb->PanelText(0), QStringLiteral("就绪"));
    }
    {
        // Modified now: the save question comes; No keeps going.
        ExeOptions version160;
        version160.Version = AlbumVersion160;
        chosen = WriteExe(BuildExe(photos, version160), QStringLiteral("new.exe"));
        ScriptedMessages messages;
        // Answers are taken in order: Yes to the opening question, then No to saving the album
        // that the block above imported and left modified.
        messages.Queue(MsgResult::Yes);
        messages.Queue(MsgResult::No);
        window->EXE1Click();
        const QStringList shown = ShownTexts(messages);
        // The four are the opening question, the save question, the reason for the refusal and the
        // closing error.
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown[1], QStringLiteral("是否保存对相册的修改？"));
        EXPECT_EQ(shown[2], QString::fromUtf8(ExeWrongVersionText));
        EXPECT_EQ(shown[3], QStringLiteral("导入相册文件出错！"));
        EXPECT_EQ(messages.Shown[3].Icon, MsgIcon::Error);
        // The photos are those of the earlier successful import. Declining to save does not clear
        // the modified flag, and neither does the failed import.
        EXPECT_EQ(PhotoCount, photos.size());
        EXPECT_TRUE(AlbumModified);
    }
}

} // namespace
