/*
 * Builds a jigsaw game program and reads one back. MakeExe gathers the head, the record and the
 * checked levels' photos, then hands WritePlayerPackage a callback that writes them front to back
 * with the trailer last. CheckExe goes the other way and gives CheckPlayerPackage a walk that runs
 * ReadJigsawPackage over the file. Writer and reader must agree on the layout, so a change to one
 * needs the same change in the other. Both methods clear Error and ErrorText first and report
 * through them.
 */
#include "slideshow/JigsawGame.h"

#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "platform/Folders.h"
#include "platform/JpegInspection.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

const TPlayerStubLayout JigsawStubLayout{QStringLiteral("exe4.exe"), QString(), QString(), 2};
const char* const JigsawIconMissingText = "First set the file icon location!";
const char* const JigsawStubMissingText = "Build jigsaw puzzle required file was not found!";
const char* const JigsawIconUnusableText = "Please re-select the icon file.";
const char* const JigsawCheckFailedText = "Generation game wrong!";
const char* const JigsawDoneText = "Game has been generated.";

namespace {

// Block counts by list position: two photos share a step, from 3 x 3 up to 6 x 6.
constexpr TJigsawLevelRcd DefaultBlocks[] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}, {5, 4},
                                              {4, 5}, {5, 5}, {6, 5}, {5, 6}, {6, 6}};
constexpr int DefaultSteps = static_cast<int>(std::size(DefaultBlocks));

// The trailer stores the record offset and the file length as u32, so a package may not outgrow
// that range.
constexpr qint64 MaxPackageSize = std::numeric_limits<std::uint32_t>::max();

// Returns false in every case, so a check can set its text and leave in one statement.
bool Damaged(QString& errorText, const char* why)
{
    errorText = QString::fromUtf8(why);
    return false;
}

} // namespace

// Halving the position gives neighbours the same step: positions 4 and 5 both give step 2, which
// is 3 x 4. The clamp holds every position from 18 on at 6 x 6 and turns a negative one into step
// 0.
TJigsawLevelRcd JigsawDefaultBlocks(int position)
{
    const int step = std::clamp(position / 2, 0, DefaultSteps - 1);
    return DefaultBlocks[step];
}

TJigsawGameRcd MakeJigsawRecord(const TJigsawGame& game)
{
    // Zeroed as a whole, so the pad and reserved bytes are defined and the description needs no
    // terminator written after it.
    TJigsawGameRcd rec{};
    std::memcpy(rec.Magic, "GAME", 4);
    rec.Title.Set(game.Title);
    rec.CanOutputPhotos = game.CanOutputPhotos ? 1 : 0;
    rec.AutoSaveState = game.AutoSaveState ? 1 : 0;
    int levels = 0;
    // Only checked levels count. The number must match the table entries and photos MakeExe
    // writes, because the reader uses it for both.
    for (const TJigsawLevel& level : game.Levels)
        levels += level.Checked ? 1 : 0;
    rec.LevelCount = levels;
    rec.ShowHelpMenu = game.ShowHelpMenu ? 1 : 0;
    rec.HelpCaption.Set(game.HelpCaption);
    rec.ShowInstructions = game.ShowInstructions ? 1 : 0;
    rec.InstructionsCaption.Set(game.InstructionsCaption);
    // Lines end in CR LF as the player shows them; at most 2,800 characters
    // and never more bytes than the field holds.
    QString description = game.Description;
    // Going through LF first keeps a CR LF already in the text from turning into CR CR LF.
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The cut follows the expansion, so a line break uses up two of the 2,800. The field has 2,801
    // bytes, which leaves its last one zero.
    const QByteArray text = EncodeLocalCut(description.left(JigsawDescriptionBytes), JigsawDescriptionBytes);
    std::memcpy(rec.Description, text.constData(), static_cast<size_t>(text.size()));
    rec.ShowMail = game.ShowMail ? 1 : 0;
    rec.MailCaption.Set(game.MailCaption);
    rec.MailAddress.Set(game.MailAddress);
    rec.ShowHomePage = game.ShowHomePage ? 1 : 0;
    rec.HomePageCaption.Set(game.HomePageCaption);
    rec.HomePageAddress.Set(game.HomePageAddress);
    return rec;
}

bool ReadJigsawPackage(QIODevice& device, TJigsawContents& contents, QString& errorText)
{
    // Drops whatever an earlier read left. After a failure the contents hold only what was read up
    // to that point.
    contents = TJigsawContents{};
    qint64 pos = 0;
    qint64 end = 0;
    if (!ReadGameTrailer(device, pos, end, errorText))
        return false;
    contents.RecordOffset = static_cast<std::uint32_t>(pos);
    // From here on the device is read in sequence, and pos is advanced by hand beside it to be
    // measured against end, where the trailer starts.
    if (pos + qint64(sizeof(TJigsawGameRcd)) > end || !device.seek(pos) ||
        device.read(reinterpret_cast<char*>(&contents.Record), sizeof(TJigsawGameRcd)) != sizeof(TJigsawGameRcd))
        return Damaged(errorText, "the game record lies past the file");
    if (std::memcmp(contents.Record.Magic, "GAME", 4) != 0)
        return Damaged(errorText, "no game record at the record offset");
    pos += sizeof(TJigsawGameRcd);
    // The bound is applied before the table is resized, so a damaged count cannot ask for a huge
    // allocation. With 120 bytes left, at most 10 levels pass.
    const std::int32_t count = contents.Record.LevelCount;
    // Each level takes its record and at least a byte count.
    if (count < 0 || count > (end - pos) / 12)
        return Damaged(errorText, "the level count does not fit the file");
    contents.Levels.resize(static_cast<size_t>(count));
    if (count > 0 && device.read(reinterpret_cast<char*>(contents.Levels.data()), qint64(count) * 8) != qint64(count) * 8)
        return Damaged(errorText, "the level table is cut off");
    pos += qint64(count) * 8;
    for (const TJigsawLevelRcd& level : contents.Levels)
        if (level.Horizontal < 1 || level.Vertical < 1)
            return Damaged(errorText, "a level has no blocks");
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (pos + 4 > end || device.read(reinterpret_cast<char*>(&size), 4) != 4)
            return Damaged(errorText, "a photo's size is cut off");
        pos += 4;
        // Compared with the bytes left before the read, so a damaged size never becomes a buffer.
        if (size > end - pos)
            return Damaged(errorText, "a photo runs past the trailer");
        const QByteArray photo = device.read(size);
        // Whole JPEGs, as the player walks them.
        if (!PlayersTakeJpeg(photo))
            return Damaged(errorText, "a photo is not a whole JPEG");
        contents.Photos.push_back(photo);
        pos += size;
    }
    // Bytes left over mean that a count or size is wrong even though each piece could be read.
    if (pos != end)
        return Damaged(errorText, "the photos do not end at the trailer");
    return true;
}

TJigsawPackage::TJigsawPackage() : StubFolder(ProgramFolder()) {}

// Icon, head and photos are all prepared before fileName is used, so a failure in any of them
// leaves an existing target file as it was.
bool TJigsawPackage::MakeExe(const QString& fileName, const TJigsawGame& game)
{
    Error = PackageError::None;
    ErrorText.clear();
    const QString iconFile = ResolveIconFile(game.IconFile, StubFolder);
    if (iconFile.isEmpty())
        return Fail(PackageError::IconMissing, JigsawIconMissingText);
    QByteArray head;
    PackageError error = PackageError::None;
    if (!MakePlayerHead(JigsawStubLayout, StubFolder, iconFile, head, error))
        return Fail(error, error == PackageError::IconUnusable ? JigsawIconUnusableText : JigsawStubMissingText);

    // Each level's photo as the player draws it; one that cannot be stored
    // stops the game, named.
    std::vector<QByteArray> photos;
    for (const TJigsawLevel& level : game.Levels) {
        if (!level.Checked)
            continue;
        if (level.PhotoIndex < 0 || level.PhotoIndex >= PhotoCount)
            return Fail(PackageError::WriteFailed, JigsawCheckFailedText);
        const TPhotoHeader1& photo = Photos[static_cast<size_t>(level.PhotoIndex)];
        QString why;
        photos.push_back(PackagedPhoto(photo.Photo, nullptr, &why));
        // The message counts photos from 1, so index 0 is named as Photo 1. Trimming removes the
        // blank at the end when no reason was given.
        if (photos.back().isEmpty())
            return Fail(PackageError::WriteFailed, QStringLiteral("Photo %1: %2 cannot be stored. %3")
                                                       .arg(level.PhotoIndex + 1)
                                                       .arg(photo.Name.Get(), why)
                                                       .trimmed());
    }

    const TJigsawGameRcd rec = MakeJigsawRecord(game);
    // Captures locals by reference, so it must not outlive this call.
    const auto body = [&](QIODevice& out) {
        auto write = [&](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };
        // The record follows the head directly, so the head's size is its offset.
        const std::uint32_t recordOffset = static_cast<std::uint32_t>(head.size());
        if (!write(head) || !write(RecordBytes(rec)))
            return false;
        // Table entries and photos are paired by order alone, so this loop must visit the levels
        // as the photo loop above did.
        for (const TJigsawLevel& level : game.Levels)
            if (level.Checked && !write(RecordBytes(TJigsawLevelRcd{level.Horizontal, level.Vertical})))
                return false;
        // The position test after each photo keeps 8 bytes free for the trailer, so the length
        // below still fits in 32 bits.
        for (const QByteArray& photo : photos)
            if (!write(U32Bytes(static_cast<std::uint32_t>(photo.size()))) || !write(photo) ||
                out.pos() > MaxPackageSize - 8)
                return false;
        // The stored length includes the trailer itself: 1,000 bytes written so far give 1,008.
        const std::uint32_t length = static_cast<std::uint32_t>(out.pos() + 8);
        return write(U32Bytes(recordOffset)) && write(U32Bytes(length));
    };
    QString reason;
    if (!WritePlayerPackage(fileName, body, error, reason))
        return Fail(error, WriteFailureText(QString::fromUtf8(JigsawCheckFailedText), fileName, reason));
    return true;
}

bool TJigsawPackage::CheckExe(const QString& fileName)
{
    Error = PackageError::None;
    ErrorText.clear();
    // Only the yes or no of the walk is passed on; the reader's detail text is dropped here.
    const auto walk = [](QIODevice& file) {
        TJigsawContents contents;
        QString detail;
        return ReadJigsawPackage(file, contents, detail);
    };
    return ReportPackageCheck(CheckPlayerPackage(fileName, JigsawStubLayout, StubFolder, walk),
                              QString::fromUtf8(JigsawCheckFailedText), Error, ErrorText);
}
