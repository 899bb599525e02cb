/*
 * Writes a slideshow as a player program with its data appended, and reads such a package back.
 * The data follow the player head in a fixed order: album, pictures, music table, music with
 * lyrics, clip flags and lists, and last a trailer holding the offsets. MakeExe gathers sizes and
 * fills the global AlbumHeader before the album is saved, then notes the offsets as it writes.
 * ReadAlbumExePackage starts from the trailer and walks the same order, requiring the sections to
 * meet exactly, and CheckExe runs that walk on a finished file. A change of layout therefore has
 * to be made on both sides.
 */
#include "slideshow/SlideshowPackage.h"

#include "album/ChosenPicture.h"
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "platform/Folders.h"
#include "media/KaraokeLyrics.h"
#include "media/LyricFiles.h"
#include "album/Settings.h"
#include "platform/WriteFailure.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <limits>
#include <utility>

const char* const IconMissingText = "Please set the correct icon file location!";
const char* const IconUnusableText = "Error! Please re-set an icon file!";
const char* const ResetIconText = "Please re-set an icon file!";
const char* const StubMissingText = "EXE generated need file not be found!";
const char* const GenerateExeErrorText = "Generate EXE Error!";
const char* const PackageLengthErrorText =
    "Album generated file error! \r\n\r\nYou can wait a few seconds, and then try to re-generate the EXE.";
const char* const PackageStubErrorText = "Album generated file error! ";

const TPlayerStubLayout SlideshowStubLayout{PlayerStubName, StubData32Name, StubData256Name, 4};

QString CannotOpenTargetText(const QString& fileName)
{
    return QStringLiteral("Open file") + fileName +
           QStringLiteral("Failed! Other software may file being in use, you can try re-generate.");
}

namespace {

// Offsets and sizes are stored in 32 bits, so a package can't grow past 4294967295 bytes.
constexpr qint64 MaxPackageSize = std::numeric_limits<std::uint32_t>::max();


// "song.mp3" gives ".mp3"; a name without a suffix gives an empty string, not a lone dot.
QString SuffixWithDot(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

// The kind field of a stored picture: what its bytes are (ChosenPictureBytes
// encodes a turned picture again), whatever its name says.
QString StoredPictureSuffix(const QString& fileName)
{
    const QString again = ReencodedPictureSuffix(fileName);
    return again.isEmpty() ? FileKindExtension(fileName) : again;
}

// Reads from a package with every range checked against its length.
class PackageReader {
public:
    // The size is taken once here, so the device must be open, seekable and unchanged while the
    // reader is used.
    explicit PackageReader(QIODevice& device) : dev(device), size(device.size()) {}

    qint64 Size() const { return size; }

    // The count is compared with the room left, not added to the offset, so huge values can't
    // overflow the test. A short read counts as failure.
    bool Read(qint64 offset, void* dest, qint64 count)
    {
        if (offset < 0 || count < 0 || offset > size || count > size - offset)
            return false;
        if (!dev.seek(offset))
            return false;
        return dev.read(static_cast<char*>(dest), count) == count;
    }
    // The four bytes are copied as they lie, so the value is taken in the machine's own byte
    // order.
    bool ReadU32(qint64 offset, std::uint32_t& value) { return Read(offset, &value, 4); }

private:
    QIODevice& dev;
    qint64 size;
};

// The result is always false, so that a caller can set the reason and leave in one statement.
bool Damaged(QString& errorText, const char* why)
{
    errorText = QString::fromUtf8(why);
    return false;
}

// One stored clip list from pos; pos ends after it.
bool ReadClipList(PackageReader& reader, qint64& pos, qint64 end, std::vector<TPackageClipInfo>& clips,
                  QString& errorText)
{
    std::uint32_t count = 0;
    if (pos + 4 > end || !reader.ReadU32(pos, count))
        return Damaged(errorText, "the clip list is cut off");
    pos += 4;
    // Each clip takes at least its extension, size and seconds.
    if (count > static_cast<std::uint64_t>(end - pos) / (ClipExtBytes + 8))
        return Damaged(errorText, "the clip count does not fit the file");
    for (std::uint32_t i = 0; i < count; ++i) {
        char ext[ClipExtBytes];
        TPackageClipInfo clip;
        if (pos + ClipExtBytes + 4 > end || !reader.Read(pos, ext, ClipExtBytes) ||
            !reader.ReadU32(pos + ClipExtBytes, clip.Size))
            return Damaged(errorText, "a clip entry is cut off");
        // An extension may fill the whole field with no terminating zero, hence the bounded
        // length.
        clip.Ext = QString::fromLatin1(ext, static_cast<int>(qstrnlen(ext, ClipExtBytes)));
        pos += ClipExtBytes + 4;
        clip.Offset = static_cast<std::uint32_t>(pos);
        // Besides the clip's bytes there must be room for the four bytes of its seconds, which lie
        // after them.
        if (clip.Size > end - pos || pos + clip.Size + 4 > end)
            return Damaged(errorText, "a clip's bytes run past the clip lists");
        pos += clip.Size;
        if (!reader.ReadU32(pos, clip.Seconds))
            return Damaged(errorText, "a clip entry is cut off");
        pos += 4;
        clips.push_back(clip);
    }
    return true;
}

} // namespace

// Walks the photo records from albumOffset to albumEnd, jumping over picture and sound bytes
// without decoding them. On failure header and photoNames may already hold what was read up to
// that point.
bool ReadPackedAlbum(QIODevice& device, qint64 albumOffset, qint64 albumEnd, TAlbumHeader& header,
                     QStringList& photoNames, QString& errorText)
{
    PackageReader reader(device);
    photoNames.clear();
    if (albumOffset < 0 || albumOffset + qint64(AlbumHeaderSize) > albumEnd || albumEnd > reader.Size())
        return Damaged(errorText, "the album lies outside the package");
    QByteArray headerBytes(AlbumHeaderSize, '\0');
    if (!reader.Read(albumOffset, headerBytes.data(), AlbumHeaderSize) || !HeaderFromBytes(headerBytes, header))
        return Damaged(errorText, "the album header is cut off");
    if (std::memcmp(header.Magic, "QZALBUM", 7) != 0)
        return Damaged(errorText, "no album at the album offset");
    // Packages embed the album as it is written today; any other version would
    // be walked with the wrong record layout.
    if (header.Version != AlbumVersion160)
        return Damaged(errorText, "the album's version is not one a package holds");
    // Checked before the loop, which trusts the count for its number of rounds.
    if (header.PhotoCount < 0 || header.PhotoCount > MaxPhotos)
        return Damaged(errorText, "the album's photo count is out of range");
    qint64 pos = albumOffset + AlbumHeaderSize;
    for (int i = 0; i < header.PhotoCount; ++i) {
        TPhotoFileRecord rec{};
        if (pos + qint64(sizeof(rec)) > albumEnd || !reader.Read(pos, &rec, sizeof(rec)))
            return Damaged(errorText, "a photo record runs past the album");
        pos += sizeof(rec);
        // Comparing with the bytes left keeps pos from ever passing albumEnd, so the next
        // subtraction can't go negative.
        if (rec.PhotoSize < 0 || rec.PhotoSize > albumEnd - pos)
            return Damaged(errorText, "a photo runs past the album");
        pos += rec.PhotoSize;
        if (rec.HasSound) {
            // SoundOffset counts from the start of the album, not of the package: with the album
            // at 1000 and the photo ending at 5000 it must be 4000.
            if (rec.SoundSize < 0 || rec.SoundSize > albumEnd - pos || rec.SoundOffset != pos - albumOffset)
                return Damaged(errorText, "a photo's sound does not lie after it");
            pos += rec.SoundSize;
        }
        photoNames.append(rec.Name.Get());
    }
    // Bytes left over are damage too, since the next section is expected to begin exactly here.
    if (pos != albumEnd)
        return Damaged(errorText, "the album does not end at the extras offset");

    return true;
}

bool ReadAlbumExePackage(QIODevice& device, TAlbumExeContents& contents, QString& errorText)
{
    // Starts from empty contents; after a failure they hold the parts read before it, so they
    // count only when the result is true.
    contents = TAlbumExeContents{};
    errorText.clear();
    PackageReader reader(device);
    const qint64 length = reader.Size();
    PackageTrailer& t = contents.Trailer;
    // The trailer is read first, from the very end, because nothing else tells where the sections
    // begin. The length test also keeps the position from going negative.
    if (length < static_cast<qint64>(sizeof(PackageTrailer) + AlbumHeaderSize) ||
        !reader.Read(length - static_cast<qint64>(sizeof(PackageTrailer)), &t, sizeof(t)))
        return Damaged(errorText, "the file is too short for a package");
    // A file that was cut short or had bytes added would show other bytes in the trailer's place;
    // comparing the lengths catches this before any offset is used.
    if (t.FileLength != length)
        return Damaged(errorText, "the trailer's length is not the file's length");
    const qint64 trailerPos = length - static_cast<qint64>(sizeof(PackageTrailer));
    // Widening to 64 bits keeps the sums from wrapping around. The last condition leaves room for
    // the clip flags, which are stored even when there are no clips.
    if (!(qint64(t.AlbumOffset) + AlbumHeaderSize <= t.ExtrasOffset && t.ExtrasOffset <= t.ClipListOffset &&
          qint64(t.ClipListOffset) + 4 <= trailerPos))
        return Damaged(errorText, "the trailer's offsets are out of order or past the file");

    TAlbumHeader header{};
    if (!ReadPackedAlbum(device, t.AlbumOffset, t.ExtrasOffset, header, contents.PhotoNames, errorText))
        return false;
    contents.Title = header.Title.Get();
    qint64 pos = t.ExtrasOffset;

    // Pictures, then the music table and its files.
    const qint64 musicEnd = t.ClipListOffset;
    // Sizes come from the album header, as the extras hold the bare picture bytes. A picture that
    // is off takes no room and leaves its offset and size at their initial values. With the extras
    // at 5000 and a background of 300 bytes, the ad picture starts at 5300.
    auto takePicture = [&](bool on, std::int32_t size, std::uint32_t& offset, std::uint32_t& stored) {
        if (!on)
            return true;
        if (size < 0 || size > musicEnd - pos)
            return false;
        offset = static_cast<std::uint32_t>(pos);
        stored = static_cast<std::uint32_t>(size);
        pos += size;
        return true;
    };
    if (!takePicture(header.UseBackgroundPicture, header.BackgroundPictureSize, contents.BackgroundOffset,
                     contents.BackgroundSize) ||
        !takePicture(header.ShowAdPicture, header.AdPictureSize, contents.AdOffset, contents.AdSize))
        return Damaged(errorText, "a picture runs past the extras");
    // Dividing the room left by the entry size bounds the count before the table is allocated, so
    // a damaged count can't ask for a huge vector.
    if (header.MusicFileCount < 0 ||
        header.MusicFileCount > (musicEnd - pos) / static_cast<qint64>(sizeof(MusicTableEntry)))
        return Damaged(errorText, "the music table does not fit the extras");
    std::vector<MusicTableEntry> table(static_cast<size_t>(header.MusicFileCount));
    const qint64 tableBytes = qint64(table.size()) * qint64(sizeof(MusicTableEntry));
    if (tableBytes > 0 && !reader.Read(pos, table.data(), tableBytes))
        return Damaged(errorText, "the music table is cut off");
    pos += tableBytes;
    // The whole table comes first, then for each entry its music followed directly by its lyrics.
    // An entry without lyrics must have a lyric size of 0, so pos stays where the next music
    // begins.
    for (const MusicTableEntry& e : table) {
        if (e.HasLyrics > 1 || (!e.HasLyrics && e.LyricSize != 0))
            return Damaged(errorText, "a music entry's lyric flag is damaged");
        TPackageMusicInfo info;
        info.Ext = e.Ext.Get();
        if (e.Size > musicEnd - pos)
            return Damaged(errorText, "a music file runs past the extras");
        info.Offset = static_cast<std::uint32_t>(pos);
        info.Size = e.Size;
        pos += e.Size;
        if (e.LyricSize > musicEnd - pos)
            return Damaged(errorText, "a lyric file runs past the extras");
        info.LyricOffset = static_cast<std::uint32_t>(pos);
        info.LyricSize = e.LyricSize;
        pos += e.LyricSize;
        contents.Music.push_back(info);
    }
    if (pos != musicEnd)
        return Damaged(errorText, "the extras do not end at the clip-list offset");

    // Clip flags and lists, up to the trailer.
    if (!reader.ReadU32(pos, contents.ClipFlags))
        return Damaged(errorText, "the clip flags are cut off");
    // An unknown bit is refused, because it could stand for data this walk wouldn't step over.
    if (contents.ClipFlags & ~(OpeningClipsFlag | ClosingClipsFlag))
        return Damaged(errorText, "the clip flags are damaged");
    pos += 4;
    // The opening list lies before the closing one. A list whose flag is off isn't there at all,
    // not even as a count of 0.
    if ((contents.ClipFlags & OpeningClipsFlag) && !ReadClipList(reader, pos, trailerPos, contents.StartClips, errorText))
        return false;
    if ((contents.ClipFlags & ClosingClipsFlag) && !ReadClipList(reader, pos, trailerPos, contents.EndClips, errorText))
        return false;
    if (pos != trailerPos)
        return Damaged(errorText, "the clip lists do not end at the trailer");
    return true;
}

bool ReadAlbumExePackage(const QByteArray& package, TAlbumExeContents& contents, QString& errorText)
{
    // The data must be set before opening: QBuffer refuses setData while it is open.
    QBuffer buffer;
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    return ReadAlbumExePackage(buffer, contents, errorText);
}

TAlbumExePackage::TAlbumExePackage() : StubFolder(ProgramFolder()) {}

// Builds the player's head with the given icon in memory; MakeExe writes it as the first bytes of
// the package.
bool TAlbumExePackage::MakeExeIco(const QString& iconFile, QByteArray& head)
{
    Error = PackageError::None;
    ErrorText.clear();
    PackageError error = PackageError::None;
    if (MakePlayerHead(SlideshowStubLayout, StubFolder, iconFile, head, error))
        return true;
    // Any error other than an unusable icon is reported to the user as a missing player file.
    return Fail(error, QString::fromUtf8(error == PackageError::IconUnusable ? IconUnusableText : StubMissingText));
}

// Returns the file whose bytes are to be stored, which is the given one or a temporary LRC copy.
// An empty result means "no lyrics" and isn't an error: the music is then stored alone.
QString TAlbumExePackage::LyricFileToStore(const QString& lyricFile)
{
    if (lyricFile.isEmpty() || !QFileInfo(lyricFile).isFile())
        return QString();
    if (LyricKindOf(lyricFile) == TLyricKind::Lrc)
        return lyricFile;
    // Karaoke lyrics and subtitles travel as LRC text. Lyrics that cannot be
    // read leave the music without lyrics rather than storing nonsense.
    TLRCList lines;
    QString tempName;
    if (!ReadLyricsAsLrc(lyricFile, lines) || !GetTempFileFor(lyricFile, tempName))
        return QString();
    if (!WriteLrcFile(lines, tempName)) {
        // A half-written copy is deleted and taken off the list of temporary files. A good one
        // stays on disk, because MakeExe copies its bytes only later, while writing the package.
        QFile::remove(tempName);
        ::UnregisterTempFile(tempName);
        return QString();
    }
    return tempName;
}

bool TAlbumExePackage::MakeExe(const QString& fileName, TAlbumExeSource& source)
{
    Error = PackageError::None;
    ErrorText.clear();
    const QString iconFile = ResolveIconFile(source.IconFile, StubFolder);
    if (iconFile.isEmpty())
        return Fail(PackageError::IconMissing, QString::fromUtf8(IconMissingText));

    QByteArray head;
    // MakeExeIco has already set Error and the text, so they are passed on untouched.
    if (!MakeExeIco(iconFile, head))
        return false;

    // A picture the player could not show is not stored: the package is
    // refused, naming the picture and why.
    for (const auto& [used, picture] : {std::pair{source.UseBackgroundPicture, source.BackgroundPicture},
                                        std::pair{source.UseAdPicture, source.AdPicture}}) {
        // A picture that is switched off isn't looked at, so a stale path there can't stop the
        // package.
        const QString refused = used ? PictureRefusalText(picture) : QString();
        if (!refused.isEmpty())
            return Fail(PackageError::WriteFailed,
                        QString::fromUtf8(GenerateExeErrorText) + QStringLiteral("\r\n") + refused);
    }

    // The pictures are read first, so the album's header describes exactly the
    // bytes that follow it; each is stored upright, as the program shows it.
    QByteArray background;
    QByteArray ad;
    // Empty bytes mean the picture couldn't be read or encoded, which is why they count as
    // failure.
    const auto read = [](const QString& file, QByteArray& bytes) {
        bytes = ChosenPictureBytes(file, PackagedPhotoMaxSide);
        return !bytes.isEmpty();
    };
    // A picture not in use stays an empty array, which later writes nothing. The upper limit is
    // that of the header's signed 32-bit size fields.
    if ((source.UseBackgroundPicture && !read(source.BackgroundPicture, background)) ||
        (source.UseAdPicture && !read(source.AdPicture, ad)) ||
        background.size() > std::numeric_limits<std::int32_t>::max() ||
        ad.size() > std::numeric_limits<std::int32_t>::max())
        return Fail(PackageError::WriteFailed, QString::fromUtf8(GenerateExeErrorText));

    // The music table: sizes now, bytes later, each checked when copied.
    std::vector<MusicTableEntry> table;
    for (TPackageMusic& music : source.Music) {
        // Zeroed, so an entry without lyrics keeps flag and size at 0, as the reader demands.
        MusicTableEntry e{};
        const QFileInfo info(music.FileName);
        if (!info.isFile() || info.size() > MaxPackageSize)
            return Fail(PackageError::WriteFailed, QString::fromUtf8(GenerateExeErrorText));
        e.Ext.Set(SuffixWithDot(music.FileName));
        e.Size = static_cast<std::uint32_t>(info.size());
        const QString lyrics = LyricFileToStore(music.LyricFile);
        if (!lyrics.isEmpty()) {
            const qint64 size = QFileInfo(lyrics).size();
            if (size > MaxPackageSize)
                return Fail(PackageError::WriteFailed, QString::fromUtf8(GenerateExeErrorText));
            e.HasLyrics = 1;
            e.LyricSize = static_cast<std::uint32_t>(size);
            // The source is changed here on purpose: writeBody later copies from this path, which
            // may now be the temporary LRC file.
            music.LyricFile = lyrics;
        }
        table.push_back(e);
    }

    // This is the program's global album header, so the values stay set after the call. They must
    // be in place before the album is saved below, as the reader finds the pictures and the music
    // table through them. The kind and size of an unused picture keep their old values; the reader
    // goes by the flag.
    TAlbumHeader& h = AlbumHeader;
    h.UseBackgroundPicture = source.UseBackgroundPicture ? 1 : 0;
    if (source.UseBackgroundPicture) {
        h.BackgroundPictureExt.Set(StoredPictureSuffix(source.BackgroundPicture));
        h.BackgroundPictureSize = static_cast<std::int32_t>(background.size());
    }
    h.ShowAdPicture = source.UseAdPicture ? 1 : 0;
    if (source.UseAdPicture) {
        h.AdPictureExt.Set(StoredPictureSuffix(source.AdPicture));
        h.AdPictureSize = static_cast<std::int32_t>(ad.size());
    }
    h.MusicFileCount = static_cast<std::int32_t>(table.size());

    // The saved album has to live until WritePlayerPackage returns, since writeBody appends it
    // from there.
    TAlbumTempFile album;
    if (!album.Save(fileName))
        return Fail(PackageError::WriteFailed,
                    QString::fromUtf8(GenerateExeErrorText) + QStringLiteral("\r\n") + album.ErrorText);

    // Handed to WritePlayerPackage, which supplies the device. Offsets are taken from out.pos()
    // and the album's from the size of the head, so writing must begin at position 0.
    auto writeBody = [&](QIODevice& out) {
        auto failWrite = [] { return false; };
        auto write = [&](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };

        PackageTrailer trailer{};
        trailer.AlbumOffset = static_cast<std::uint32_t>(head.size());
        if (!write(head) || !album.AppendTo(out))
            return failWrite();
        // Tested before the cast below, which would otherwise cut a larger position down to a
        // wrong offset.
        if (out.pos() > MaxPackageSize)
            return failWrite();
        trailer.ExtrasOffset = static_cast<std::uint32_t>(out.pos());
        // The background goes before the ad picture, as the reader takes them; an empty array
        // writes 0 of 0 bytes and passes.
        if (!write(background) || !write(ad))
            return failWrite();
        for (const MusicTableEntry& e : table)
            if (!write(RecordBytes(e)))
                return failWrite();
        // The table has one entry per music file in the same order, so one index serves both. The
        // size recorded earlier is handed along, because the table holding it is already written.
        for (size_t i = 0; i < table.size(); ++i) {
            if (!AppendFileBytes(out, source.Music[i].FileName, table[i].Size) ||
                (table[i].HasLyrics && !AppendFileBytes(out, source.Music[i].LyricFile, table[i].LyricSize)))
                return failWrite();
            if (out.pos() > MaxPackageSize)
                return failWrite();
        }

        // This offset points at the clip flags; the lists follow four bytes later.
        trailer.ClipListOffset = static_cast<std::uint32_t>(out.pos());
        std::uint32_t flags = 0;
        if (source.StartClipsOn)
            flags |= OpeningClipsFlag;
        if (source.EndClipsOn)
            flags |= ClosingClipsFlag;
        if (!write(U32Bytes(flags)))
            return failWrite();
        // Only clip files that exist now are stored; the count says how many.
        auto writeClips = [&](const TPTDHRcd& clips) {
            // The indexes are gathered first because the count is stored before the entries. If
            // the second of three files is gone, the count is 2 and the indexes are 0 and 2, so
            // the seconds are still looked up under the clip's own index.
            std::vector<int> present;
            const int n = std::min<int>(clips.Count, clips.FileNames.size());
            for (int i = 0; i < n; ++i)
                if (QFileInfo(clips.FileNames[i]).isFile() && QFileInfo(clips.FileNames[i]).size() <= MaxPackageSize)
                    present.push_back(i);
            if (!write(U32Bytes(static_cast<std::uint32_t>(present.size()))))
                return false;
            for (int i : present) {
                const QString& file = clips.FileNames[i];
                // A picture its orientation turns (EXIF, or a TIFF's own) is
                // stored upright, as the program shows it, under the kind of
                // its new bytes; every other clip as its file holds it.
                const QString again = ReencodedPictureSuffix(file);
                const QByteArray upright =
                    again.isEmpty() ? QByteArray() : ChosenPictureBytes(file, PackagedPhotoMaxSide);
                // A picture under the kind its bytes are, whatever its name says.
                const QString named = PictureKindOfFile(file) ? FileKindExtension(file) : SuffixWithDot(file);
                // The field has a fixed width: longer kinds are cut and shorter ones padded with
                // zeros, where the reader stops.
                QByteArray ext = (upright.isEmpty() ? named : again).toLatin1().left(ClipExtBytes);
                ext.append(QByteArray(ClipExtBytes - ext.size(), '\0'));
                // The size must be that of the bytes really stored; a picture encoded again
                // differs in size from its file.
                const qint64 size = upright.isEmpty() ? QFileInfo(file).size() : upright.size();
                // The list of seconds may be shorter than the list of names; a clip without an
                // entry is stored with 0.
                const int seconds = i < static_cast<int>(clips.Seconds.size()) ? clips.Seconds[static_cast<size_t>(i)] : 0;
                // Kind, size, bytes, seconds: ReadClipList expects exactly this order.
                if (!write(ext) || !write(U32Bytes(static_cast<std::uint32_t>(size))) ||
                    !(upright.isEmpty() ? AppendFileBytes(out, file, size) : write(upright)) ||
                    !write(U32Bytes(static_cast<std::uint32_t>(seconds))) ||
                    out.pos() > MaxPackageSize)
                    return false;
            }
            return true;
    };
        if ((source.StartClipsOn && !writeClips(source.StartClips)) || (source.EndClipsOn && !writeClips(source.EndClips)))
            return failWrite();

        // The length includes the trailer still to be written, because the reader compares it with
        // the size of the whole file.
        const qint64 length = out.pos() + static_cast<qint64>(sizeof(PackageTrailer));
        if (length > MaxPackageSize)
            return failWrite();
        trailer.FileLength = static_cast<std::uint32_t>(length);
        return write(RecordBytes(trailer));
    };
    PackageError error = PackageError::None;
    QString reason;
    if (WritePlayerPackage(fileName, writeBody, error, reason))
        return true;
    // A target that can't be opened gets its own text, which names the file; other failures share
    // the general one. The reason given by the writer goes along with either.
    return Fail(error, WriteFailureText(error == PackageError::CannotOpenTarget ? CannotOpenTargetText(fileName)
                                                                                : QString::fromUtf8(GenerateExeErrorText),
                                        fileName, reason));
}

bool TAlbumExePackage::CheckExe(const QString& fileName)
{
    Error = PackageError::None;
    ErrorText.clear();
    // The reader's detail is dropped here; the user sees one of the two general texts instead.
    const auto walk = [](QIODevice& file) {
        TAlbumExeContents contents;
        QString detail;
        return ReadAlbumExePackage(file, contents, detail);
    };
    switch (CheckPlayerPackage(fileName, SlideshowStubLayout, StubFolder, walk)) {
    case PackageCheck::Good:
        return true;
    case PackageCheck::Missing:
        // Missing is also returned when the package itself exists. It is then answered like a
        // player part that differs, and the text about a bad file is kept for a package that isn't
        // there.
        if (!QFileInfo(fileName).isFile())
            return Fail(PackageError::WriteFailed, QString::fromUtf8(PackageLengthErrorText));
        [[fallthrough]];
    case PackageCheck::StubDiffers:
        return Fail(PackageError::WriteFailed, QString::fromUtf8(PackageStubErrorText));
    default:
        return Fail(PackageError::WriteFailed, QString::fromUtf8(PackageLengthErrorText));
    }
}
