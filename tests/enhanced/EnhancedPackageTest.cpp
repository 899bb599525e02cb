/*
 * Builds album packages from hand-made album data and examines them in several ways: byte by byte,
 * through CheckExe, and by running the player with --check. A package is the stub player,
 * ext4.dat, an icon image and the album data, closed by an eight-byte trailer with the album's
 * offset and the total length. The fixture keeps the package in one folder and the input files in
 * another, so a stray file beside the package shows up in a listing. MakeExe removes the album
 * data file it is given, whether it succeeds or fails, so a new one is written before each call.
 */
#include "enhanced/EnhancedPackage.h"

#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The name is appended without a separator, so ProgramFolder() has to end in one.
QString Beside(const QString& name)
{
    return ProgramFolder() + name;
}

// The parts of an album data file that the tests vary. A count of 0 leaves its section empty.
struct AlbumData {
    QString Caption;
    std::int32_t Photos = 0;
    std::int32_t Masks = 0;
    std::int32_t Music = 0;
    std::int32_t Layers = 0;
};

// Copies in host byte order, which must be little-endian to match the layout. Nothing checks the
// range: at + 4 must not pass the end of b, since memcpy does not grow the array.
void PutI32(QByteArray& b, int at, std::int32_t v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A hand-made album data file: a zeroed header with the magic, the version,
// the caption, a window size and the counts, then sections of those counts
// (the player checks each one against the file): masks of 40 bytes, music
// files of 700, photos of a small JPEG each, layers without media.
QByteArray MakeAlbumData(const AlbumData& a)
{
    QByteArray b(static_cast<int>(albumdata::HeaderSize), '\0');
    std::memcpy(b.data(), "MAZQ", 4);
    b[4] = '\x00';
    // The low byte comes first, so 00 01 is the version that the player prints as 0x0100.
    b[5] = '\x01';
    const QByteArray caption = EncodeLocalCut(a.Caption, 100);
    // One length byte, then the text. The cut at 100 bytes keeps the caption within bytes 7 to
    // 106, clear of the window width at 108.
    b[6] = static_cast<char>(caption.size());
    std::memcpy(b.data() + 7, caption.constData(), static_cast<size_t>(caption.size()));
    PutI32(b, 108, 800);
    PutI32(b, 112, 600);
    PutI32(b, 128, a.Photos);
    PutI32(b, 132, a.Masks);
    PutI32(b, 268, a.Music);
    PutI32(b, 384, a.Layers);
    int fill = 0;
    // The counter runs on across calls, so masks and music files get different bytes (7, 14, 21
    // and so on, wrapping at 256) and a section read from the wrong place would not compare equal.
    const auto bytes = [&b, &fill](int count) {
        for (int i = 0; i < count; ++i)
            b.append(static_cast<char>(++fill * 7));
    };
    // Appends a zeroed record of the given size with a single 32-bit value in it, the byte count
    // of the media it describes.
    const auto record = [&b](int size, int sizeAt, std::uint32_t value) {
        QByteArray r(size, '\0');
        std::memcpy(r.data() + sizeAt, &value, 4);
        b.append(r);
    };
    // Masks alternate: a four-byte size, then that mask's 40 bytes. Music and photos below put
    // their records first and the media after them.
    for (int i = 0; i < a.Masks; ++i) {
        record(4, 0, 40);
        bytes(40);
    }
    for (int i = 0; i < a.Music; ++i)
        record(32, 8, 700);
    // One run of bytes serves for all the music files, because each record above claims 700 of
    // them.
    bytes(700 * a.Music);
    // The check decodes the photos: each is a small whole JPEG.
    QImage pixels(16, 12, QImage::Format_RGB888);
    pixels.fill(QColor(90, 140, 200));
    JpegImage photo;
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this function
    // returns the array.
    EXPECT_TRUE(photo.Encode(Bitmap::FromQImage(pixels, PixelFormat::pf24bit), 90));
    for (int i = 0; i < a.Photos; ++i)
        record(60, 4, static_cast<std::uint32_t>(photo.Bytes().size()));
    for (int i = 0; i < a.Photos; ++i)
        b.append(photo.Bytes());
    // A layer record is 3708 bytes, the size of TSprinkleRcd. Left zeroed, it announces no media,
    // so nothing follows it.
    b.append(QByteArray(3708 * a.Layers, '\0'));
    return b;
}

// Goes through memcpy because the trailer can start at an offset that is not a multiple of four.
std::uint32_t U32At(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void SetU32At(QByteArray& b, qsizetype at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Hidden and system files are included, so a leftover whose name starts with a dot is listed too.
QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Gives each test fresh paths. Only album.exe is meant to appear in dir, which is what the FilesIn
// checks rely on.
class EnhancedPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("enhanced-package"));
        work = MakeTestDir(QStringLiteral("enhanced-package-work"));
        target = dir + QStringLiteral("/album.exe");
    }

    // The temporary album data file a generation hands to the package.
    QString WriteData(const AlbumData& a, QByteArray* bytes = nullptr)
    {
        // The counter gives each call a new name (~tmp1.dat, ~tmp2.dat), so a check that one file
        // is gone cannot be confused by a later one.
        const QString name = work + QStringLiteral("/~tmp%1.dat").arg(++dataFiles);
        const QByteArray data = MakeAlbumData(a);
        EXPECT_TRUE(WriteTestFile(name, data));
        // The caller gets the bytes here because the file itself no longer exists once MakeExe has
        // run.
        if (bytes)
            *bytes = data;
        return name;
    }

    QString dir;
    QString work;
    QString target;
    int dataFiles = 0;
};

// Rebuilds the expected package from its parts and compares it with the generated file, then lets
// the player read the same file back.
TEST_F(EnhancedPackageTest, PackageHoldsStubPlayerDataIconAndAlbumAndThePlayerReadsItBack)
{
    const AlbumData album{QStringLiteral("春节相册 2026"), 3, 1, 2, 4};
    QByteArray data;
    const QString dat = WriteData(album, &data);
    TEnhancedExePackage package;
    // The empty icon name selects the default icon, which is why the expected bytes below use
    // DefaultIconName.
    ASSERT_TRUE(package.MakeExe(target, QString(), dat)) << package.ErrorText.toStdString();
    EXPECT_EQ(package.Error, PackageError::None);
    EXPECT_FALSE(QFileInfo::exists(dat)) << "the temporary album data file is removed";
    EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("album.exe")});
    EXPECT_TRUE(QFileInfo(target).isExecutable());

    // stub | ext4.dat | icon image | album data | offset | length
    const QByteArray stub = ReadTestFile(Beside(QStringLiteral("exe5.exe")));
    const QByteArray ext4 = ReadTestFile(Beside(QStringLiteral("ext4.dat")));
    QByteArray icon;
    // The package holds the image extracted from the icon file, not the icon file as it lies on
    // disk.
    ASSERT_TRUE(ExtractIconImage(Beside(DefaultIconName), icon));
    ASSERT_FALSE(stub.isEmpty());
    // The zero byte that opens ext4.dat marks where the player data starts. The damage test
    // overwrites it and expects a complaint about the stub.
    ASSERT_EQ(ext4.left(1), QByteArray(1, '\0'));
    const QByteArray bytes = ReadTestFile(target);
    const QByteArray head = stub + ext4 + icon;
    ASSERT_EQ(bytes.size(), head.size() + data.size() + 8);
    EXPECT_TRUE(bytes.startsWith(head));
    EXPECT_EQ(bytes.mid(head.size(), data.size()), data);
    // The first trailer field is the album's offset, equal to the size of everything before it.
    // The second counts the whole file, including the eight trailer bytes.
    EXPECT_EQ(U32At(bytes, bytes.size() - 8), static_cast<std::uint32_t>(head.size()));
    EXPECT_EQ(U32At(bytes, bytes.size() - 4), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(bytes.mid(U32At(bytes, bytes.size() - 8), 4), QByteArray("MAZQ"));
    EXPECT_TRUE(package.CheckExe(target));

    // The package checks its own file, and the player beside the program
    // checks it when named.
    for (const auto& [program, args] :
         {std::pair{target, QStringList{QStringLiteral("--check")}},
          std::pair{Beside(QStringLiteral("exe5.exe")), QStringList{QStringLiteral("--check"), target}}}) {
        QByteArray out;
        ASSERT_EQ(RunProgram(program, args, &out), 0) << out.toStdString();
        const QString text = QString::fromUtf8(out);
        for (const QString& line : {QStringLiteral("Album: 春节相册 2026"), QStringLiteral("Version: 0x0100"),
                                    QStringLiteral("Photos: 3"), QStringLiteral("Masks: 1"), QStringLiteral("Music: 2"),
                                    QStringLiteral("Layers: 4"), QStringLiteral("Package: good")})
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << out.toStdString();
    }

    // Generating again over the same name replaces the older package.
    ASSERT_TRUE(package.MakeExe(target, QString(), WriteData({QStringLiteral("Second"), 1, 0, 0, 0})));
    QByteArray out;
    ASSERT_EQ(RunProgram(target, {QStringLiteral("--check")}, &out), 0) << out.toStdString();
    // The line end is part of the search, so a count such as 10 could not pass for 1.
    EXPECT_TRUE(out.contains("Album: Second\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("Photos: 1\n")) << out.toStdString();
    EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("album.exe")});
}

// Damages a good package in one place at a time. For each copy it compares the text from CheckExe
// with the reason given by the player, which tells more cases apart: one length text covers
// several player reasons.
TEST_F(EnhancedPackageTest, DamagedPackagesAreReportedByTheCheckAndByThePlayer)
{
    TEnhancedExePackage package;
    ASSERT_TRUE(package.MakeExe(target, QString(), WriteData({QStringLiteral("Album"), 2, 0, 1, 0})));
    const QByteArray good = ReadTestFile(target);
    const qsizetype n = good.size();
    const qsizetype stubSize = QFileInfo(Beside(QStringLiteral("exe5.exe"))).size();
    const std::uint32_t offset = U32At(good, n - 8);
    const QString lengthText = QString::fromUtf8(EnhancedCheckLengthText);
    const QString stubText = QString::fromUtf8(EnhancedCheckStubText);

    struct Case {
        const char* Name;
        // Edits a copy of the good package in place. The lambdas refer to n, offset and stubSize
        // of that package, so these stay valid after a cut.
        std::function<void(QByteArray&)> Damage;
        QString CheckText;
        const char* PlayerSays;  // in exe5.exe's reason; nullptr: it plays the copy
    };
    const char* const noAlbum = "no album data at the album data offset";
    const char* const noRoom = "leaves no room for the album header";
    const char* const wrongLength = "is not the file's length";
    // The trailer is read from the end of the file, so a cut shifts it. With one byte gone, the
    // length is read from the offset's high byte and the length's three low bytes, and no longer
    // matches. An offset of 0xFFFFFFF0 lies 16 below 2^32: adding the header size in 32 bits would
    // wrap to a small number, yet the expected answer is still that there is no room.
    const Case cases[] = {
        {"a byte of the trailer's offset changed", [&](QByteArray& b) { b[n - 8] = static_cast<char>(b[n - 8] ^ 0x01); },
         lengthText, noAlbum},
        {"a byte of the trailer's length changed", [&](QByteArray& b) { b[n - 3] = static_cast<char>(b[n - 3] ^ 0x10); },
         lengthText, wrongLength},
        {"the last byte cut off", [](QByteArray& b) { b.chop(1); }, lengthText, wrongLength},
        {"cut to less than a trailer", [](QByteArray& b) { b.truncate(5); }, lengthText, "past the end of the file"},
        {"the album cut short, trailer mended",
         [&](QByteArray& b) {
             // Keeps 100 bytes of the header, less than the fields in it need.
             b = b.left(offset + 100);
             // Taken before the trailer is appended, so the 8 is added by hand. The length is then
             // correct, and only the check for room can refuse the file.
             const auto length = static_cast<std::uint32_t>(b.size() + 8);
             b.append(U32Bytes(offset)).append(U32Bytes(length));
         },
         lengthText, noRoom},
        {"the offset points at the trailer", [&](QByteArray& b) { SetU32At(b, n - 8, static_cast<std::uint32_t>(n - 8)); },
         lengthText, noRoom},
        {"the offset points outside the file", [&](QByteArray& b) { SetU32At(b, n - 8, 0xFFFFFFF0u); }, lengthText, noRoom},
        {"the offset points into the player", [&](QByteArray& b) { SetU32At(b, n - 8, 0); }, lengthText,
         "inside the player's own part"},
        {"the album's magic changed", [&](QByteArray& b) { b[offset + 3] = 'X'; }, lengthText, noAlbum},
        {"the player data's 0 byte changed", [&](QByteArray& b) { b[stubSize] = 'q'; }, stubText,
         "the player data does not follow the player"},
        // Only the check compares the player with the one beside the program.
        {"a byte of the player changed", [&](QByteArray& b) { b[stubSize / 2] = static_cast<char>(b[stubSize / 2] ^ 0x5A); },
         stubText, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = good;
        c.Damage(bytes);
        const QString copy = work + QStringLiteral("/damaged.exe");
        ASSERT_TRUE(WriteTestFile(copy, bytes));
        EXPECT_FALSE(package.CheckExe(copy));
        EXPECT_EQ(package.ErrorText, c.CheckText);
        QByteArray out;
        // The damaged copy is passed as an argument and not started, so the intact player does the
        // reading even when the copy's player part is changed. It exits with 1 for damage and 0
        // for a package it would play.
        EXPECT_EQ(RunProgram(Beside(QStringLiteral("exe5.exe")), {QStringLiteral("--check"), copy}, &out), c.PlayerSays ? 1 : 0)
            << out.toStdString();
        if (c.PlayerSays) {
            EXPECT_TRUE(out.contains(QByteArray("Damaged package: "))) << out.toStdString();
            EXPECT_TRUE(out.contains(c.PlayerSays)) << out.toStdString();
        }
    }

    // A missing package or stub fails without a text.
    EXPECT_FALSE(package.CheckExe(work + QStringLiteral("/none.exe")));
    // The last damaged copy left a text in the same object, so an empty one here shows that
    // CheckExe clears it.
    EXPECT_TRUE(package.ErrorText.isEmpty());
    package.StubFolder = work;
    // The target itself is still good, but the work folder has no exe5.exe to compare it with.
    EXPECT_FALSE(package.CheckExe(target));
    EXPECT_TRUE(package.ErrorText.isEmpty());
}

// Offset 0 is valid for album data that stands alone and invalid inside a package. The same bytes
// are located under both rules.
TEST_F(EnhancedPackageTest, AlbumDataAloneIsFoundThroughItsTrailer)
{
    // The video export's file: album data at 0, trailer 0 and length + 8.
    QByteArray file = MakeAlbumData({QStringLiteral("Video"), 7, 0, 0, 0});
    const auto length = static_cast<std::uint32_t>(file.size() + 8);
    file.append(U32Bytes(0)).append(U32Bytes(length));
    albumdata::MemorySource source(file.constData(), static_cast<std::uint64_t>(file.size()));
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    ASSERT_TRUE(albumdata::LocateAlbumData(reader, where)) << reader.Why();
    EXPECT_EQ(where.HeaderOffset, 0u);
    // The album data ends where the trailer begins, so the last eight bytes are not counted.
    EXPECT_EQ(where.DataEnd, static_cast<std::uint64_t>(file.size() - 8));
    EXPECT_EQ(albumdata::HeaderI32(where.Header, albumdata::PhotoCountAt), 7);
    EXPECT_EQ(albumdata::HeaderText(where.Header, albumdata::CaptionAt, albumdata::CaptionBytes), "Video");

    // A length byte above the field's capacity is clamped to it.
    where.Header[albumdata::CaptionAt] = 200;
    // A length byte of 200 would run on into the window size and the counts. The text stops at the
    // 100 bytes of the field.
    EXPECT_EQ(albumdata::HeaderText(where.Header, albumdata::CaptionAt, albumdata::CaptionBytes).size(), 100u);

    // The same file read as a package, whose album may not start at 0.
    albumdata::BoundedReader strict(source);
    // The last argument is the lowest offset accepted. With 1, the offset 0 that was fine above is
    // refused as lying in the player.
    EXPECT_FALSE(albumdata::LocateAlbumData(strict, where, 1));
    EXPECT_NE(strict.Why().find("inside the player"), std::string::npos) << strict.Why();
}

// Makes a folder take no new file, even for root; undone when destroyed.
class ReadOnlyFolder {
public:
    // Ok() tells whether it worked. A caller has to ask, because a file system without these
    // flags, or a process without the right to set them, leaves the folder writable.
    explicit ReadOnlyFolder(const QString& folder) : path(QFile::encodeName(folder))
    {
        // Permission bits are enough for an ordinary user, but root passes over them and needs the
        // immutable flag instead.
        if (::geteuid() != 0) {
            ok = ::chmod(path.constData(), 0555) == 0;
            return;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Added to the flags just read, so the folder's other flags survive the write.
            flags |= FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Has to run before anything else writes to or deletes from the folder. It sets the mode to
    // 0755 whatever it was before, and chooses between mode and flag by the same user test as the
    // constructor.
    ~ReadOnlyFolder()
    {
        if (::geteuid() != 0) {
            ::chmod(path.constData(), 0755);
            return;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool Ok() const { return ok; }

private:
    QByteArray path;
    bool ok = false;
};

// Runs MakeExe into one failure after another. Each time the older package must be unchanged, the
// album data file gone and the folder free of leftovers.
TEST_F(EnhancedPackageTest, FailuresKeepTheOlderPackageAndRemoveTheAlbumData)
{
    const QByteArray older("an older package");
    const qint64 stubSize = QFileInfo(Beside(QStringLiteral("exe5.exe"))).size();

    // Stub folders with parts missing.
    const QString noStub = MakeTestDir(QStringLiteral("no-stub"));
    // no-stub stays empty. no-icon gets the stub and ext4.dat, and no-ext4 gets the stub and the
    // icon, so each folder lacks just the part its case is about.
    const QString noIcon = MakeTestDir(QStringLiteral("no-icon"));
    const QString noData = MakeTestDir(QStringLiteral("no-ext4"));
    for (const QString& f : {noIcon, noData})
        ASSERT_TRUE(QFile::copy(Beside(QStringLiteral("exe5.exe")), f + QStringLiteral("/exe5.exe")));
    ASSERT_TRUE(QFile::copy(Beside(QStringLiteral("ext4.dat")), noIcon + QStringLiteral("/ext4.dat")));
    // DefaultIconName includes the Icon folder, and QFile::copy does not create folders.
    ASSERT_TRUE(QDir(noData).mkpath(QStringLiteral("Icon")));
    ASSERT_TRUE(QFile::copy(Beside(DefaultIconName), noData + QStringLiteral("/") + DefaultIconName));
    const QString notAnIcon = work + QStringLiteral("/icon.ico");
    // This file exists and can be read but holds no icon, which separates IconUnusable from
    // IconMissing.
    ASSERT_TRUE(WriteTestFile(notAnIcon, QByteArray(200, 'n')));

    struct Case {
        const char* Name;
        QString StubFolder;
        QString IconFile;
        std::function<void(QString& dat)> Prepare;  // before writing
        enum Condition { Normal, ReadOnly, FullDisk } When;
        // The largest file size in bytes, used with FullDisk only. 4096 stops the write early,
        // while stubSize + 20000 lets the whole stub through first.
        rlim_t Limit;
        PackageError Error;
        QString Text;         // the whole text, or
        QString TextStart;    // its start followed by a reason
    };
    const QString program = ProgramFolder();
    const QString copyText = QString::fromUtf8(EnhancedCopyDataErrorText);
    // Where both icons are missing, the case names an icon file that does not exist and a stub
    // folder without the default one, so neither can serve. The case of 4 GiB is refused because
    // the trailer's fields have 32 bits.
    const Case cases[] = {
        {"the stub is missing", noStub, QString(), {}, Case::Normal, 0, PackageError::StubMissing,
         QString::fromUtf8(EnhancedStubMissingText), {}},
        {"neither icon exists", noIcon, work + QStringLiteral("/none.ico"), {}, Case::Normal, 0, PackageError::IconMissing,
         QString::fromUtf8(EnhancedIconMissingText), {}},
        {"the icon is unusable", program, notAnIcon, {}, Case::Normal, 0, PackageError::IconUnusable,
         EnhancedIconUnusableText(notAnIcon), {}},
        {"ext4.dat is missing", noData, QString(), {}, Case::Normal, 0, PackageError::StubMissing,
         QString::fromUtf8(EnhancedIcoStubMissingText), {}},
        {"the album data is incomplete", program, QString(), [](QString& dat) { QFile::resize(dat, 100); },
         Case::Normal, 0, PackageError::WriteFailed, {}, copyText},
        // A sparse file: nothing of it is read before the size is refused.
        {"the package would reach 4 GiB", program, QString(),
         [](QString& dat) { ASSERT_TRUE(QFile::resize(dat, qint64(1) << 32)); }, Case::Normal, 0,
         PackageError::WriteFailed, {}, copyText},
        // Written whole, but the check finds no album header: nothing replaces the older package.
        {"the album data has no header", program, QString(),
         [](QString& dat) {
             QFile f(dat);
             // ReadWrite keeps the existing content, so the four bytes replace just the magic and
             // the rest of the album data stays. Opening for writing alone would empty the file.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_EQ(f.write("NOPE"), 4);
         },
         Case::Normal, 0, PackageError::CheckFailed, QString::fromUtf8(EnhancedCheckLengthText), {}},
        {"the disk fills in the player", program, QString(), {}, Case::FullDisk, 4096, PackageError::WriteFailed, {},
         copyText},
        {"the disk fills in the album data", program, QString(), {}, Case::FullDisk,
         static_cast<rlim_t>(stubSize + 20000), PackageError::WriteFailed, {}, copyText},
        // Last: a system that cannot make a folder read-only skips it.
        {"the folder is read-only", program, QString(), {}, Case::ReadOnly, 0, PackageError::CannotOpenTarget,
         EnhancedCannotOpenText(QString()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew for each case, so no case depends on what the one before it left.
        ASSERT_TRUE(WriteTestFile(target, older));
        // Written before a size limit or a read-only folder is in force, so that these affect
        // MakeExe and not the preparation.
        QString dat = WriteData({QStringLiteral("Album"), 1, 0, 0, 0});
        if (c.Prepare)
            c.Prepare(dat);
        TEnhancedExePackage package;
        package.StubFolder = c.StubFolder;
        // Starts as true so that the check below passes only if MakeExe really returned false.
        bool made = true;
        if (c.When == Case::ReadOnly) {
            // Lives until the end of this block, so the folder is writable again before the
            // results are examined.
            ReadOnlyFolder readOnly(dir);
            if (!readOnly.Ok()) {
                // MakeExe has not run here, so nothing else removes the data file. The skip then
                // leaves the whole test, which is why this case comes last.
                QFile::remove(dat);
                GTEST_SKIP() << "this system cannot make a folder read-only";
            }
            made = package.MakeExe(target, c.IconFile, dat);
        } else if (c.When == Case::FullDisk) {
            FileSizeLimit full(c.Limit);
            made = package.MakeExe(target, c.IconFile, dat);
        } else {
            made = package.MakeExe(target, c.IconFile, dat);
        }
        EXPECT_FALSE(made);
        EXPECT_EQ(package.Error, c.Error);
        // A filled Text is compared whole. For the read-only folder it is rebuilt with the
        // target's name and the system's reason: an immutable folder gives a different error from
        // missing write permission.
        QString expected = c.Text;
        if (c.When == Case::ReadOnly)
            expected = EnhancedCannotOpenText(target).trimmed() + QStringLiteral("\n")
                       + (::geteuid() == 0 ? QStringLiteral("Operation not permitted")  // an immutable folder
                                           : QStringLiteral("Permission denied"));
        if (!expected.isEmpty()) {
            EXPECT_EQ(package.ErrorText, expected);
        } else {
            EXPECT_TRUE(package.ErrorText.startsWith(c.TextStart)) << package.ErrorText.toStdString();
            // A bare start would pass the check above, so the text must also be longer than it.
            EXPECT_GT(package.ErrorText.size(), c.TextStart.size()) << "the reason follows";
        }
        EXPECT_FALSE(QFileInfo::exists(dat)) << "the temporary album data file is removed";
        EXPECT_EQ(ReadTestFile(target), older) << "the older package is kept";
        EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("album.exe")}) << "nothing else is left beside it";
    }
}

} // namespace
