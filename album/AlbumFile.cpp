/*
 * Saves the open album to its project file and reads albums back, either from such a file or from
 * inside a slideshow program. Both readers check header and password first, then share one block
 * loop that varies by record type, sound offsets and where the photos go. LoadAlbumFromFile fills
 * the global model directly; an import runs through ReadExeTrailer, ReadEmbeddedAlbum150 and
 * InstallImportedAlbum. Sounds stay on disk, known by file, offset and size, so a save reads them
 * back and then corrects the offsets that moved.
 */
#include "album/AlbumFile.h"

#include "album/AppState.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/OrderedJobs.h"
#include "album/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

const char* const AlbumSaveFailedText = "Due to unknown reasons, the album save file failed!";
const char* const AlbumWriteFailedText = "The album save file failed!";
const char* const AlbumDamagedText =
    "The album file is damaged: only %1 of its %2 photos could be read, and the album holds those.\n"
    "The damaged file is left as it is; saving over it asks first.";
const char* const AlbumLaterVersionText =
    "Current album file to be opened with a later version of the \"Quorvel Zeviz Udova Vavud\" saved, so please "
    "first \"Quorvel Zeviz Udova Vavud\" Upgrade to a later version and then open it.";

namespace {

// Seven bytes without a terminating zero, so they are copied and compared by sizeof and never as a
// C string.
const char kMagic[7] = {'Q', 'Z', 'A', 'L', 'B', 'U', 'M'};

// Copies the record's memory as it stands, padding included, so T must be trivially copyable and
// its layout is the file format.
template <typename T>
QByteArray RecordBytes(const T& rec)
{
    return QByteArray(reinterpret_cast<const char*>(&rec), sizeof(T));
}

// The record is zeroed first so that nothing from an earlier read remains. A short read returns
// false, and rec may then be partly filled.
template <typename T>
bool ReadRecord(QFile& file, T& rec)
{
    rec = T{};
    return file.read(reinterpret_cast<char*>(&rec), sizeof(T)) == static_cast<qint64>(sizeof(T));
}

// When both files exist their canonical paths are compared, so a link and its target count as the
// same file. A missing file has an empty canonical path, and two missing files would look equal,
// so absolute paths are used then. An empty name matches nothing.
bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Embellishment files of an enhanced album are kept by its settings file in the
// "EXESet" folder; they must survive the clean-up of temporary files at exit.
void KeepEmbellishmentFiles()
{
    const QString title = AlbumHeader.Title.Get();
    // The title comes from the file: it may only name a file inside the folder.
    if (title.isEmpty() || title.contains('/') || title.contains('\\') || title == QStringLiteral("..") ||
        title == QStringLiteral("."))
        return;
    const QString ini = SettingsFolder + QStringLiteral("EXESet/") + title + QStringLiteral(".ini");
    if (!QFileInfo(ini).isFile())
        return;
    const QString section = QStringLiteral("RadedoVIV");
    const int count = ReadIniInt(section, QStringLiteral("SprinkleCount"), 0, ini);
    // The range includes count itself, so entry 0 is looked up even when SprinkleCount is absent
    // and defaults to 0. The fixed cap bounds the loop if the settings file holds a huge count.
    for (int k = 0; k <= count && k <= 100000; ++k) {
        QString name;
        ReadIniString(section, QStringLiteral("Sprinkle%1Filename").arg(k), QString(), name, ini);
        if (!name.isEmpty())
            UnregisterTempFile(name);
    }
}

// One copy step of MapHeader100, in bytes. For example {11, 61, 16} moves the 61 bytes at offset
// 11 of the old header to offset 16 of the current one.
struct FieldMap {
    int OldOffset;
    int Size;
    int NewOffset;
};

// Where each field of the old 1,336-byte header lies in the current header.
constexpr FieldMap kHeader100Map[] = {
    {10, 1, 10},      {11, 61, 16},     {72, 51, 217},    {123, 51, 268},   {176, 8, 320},
    {184, 201, 328},  {388, 4, 532},    {392, 4, 536},    {396, 1, 540},    {398, 2, 542},
    {400, 4, 544},    {404, 1, 548},    {405, 6, 549},    {412, 4, 556},    {416, 4, 560},
    {420, 5, 564},    {425, 1, 570},    {426, 1, 571},    {428, 4, 572},    {432, 21, 576},
    {456, 4, 600},    {460, 4, 604},    {464, 6, 608},    {470, 458, 614},  {928, 4, 1072},
    {932, 1, 1076},   {933, 1, 1077},   {934, 6, 1078},   {940, 4, 1084},   {944, 129, 1088},
    {1073, 1, 1217},  {1074, 31, 1218}, {1105, 11, 1249}, {1116, 51, 1260}, {1167, 51, 1311},
    {1218, 51, 1362}, {1269, 61, 1413}, {1330, 4, 1474},
};

} // namespace

// Each byte changes a, and the new a is then mixed into b, so b depends on the order of the bytes.
// For a password of the single byte 65, a = 0x5C ^ 190 = 0xE2 and b = 0xA7 ^ 0xE2 = 0x45, and the
// result is 0x45E2, with a as the low byte. An empty password gives 0xA75C.
std::uint16_t PasswordCheckValue(const QString& password)
{
    std::uint8_t a = PasswordCheckSeedA;
    std::uint8_t b = PasswordCheckSeedB;
    for (const char ch : EncodeLocal(password)) {
        const auto c = static_cast<std::uint8_t>(ch);
        a = static_cast<std::uint8_t>(a ^ (255 - c));
        b = static_cast<std::uint8_t>(b ^ a);
    }
    return static_cast<std::uint16_t>(a + 256 * b);
}

// Folds the password into one key byte and XORs every photo byte with it, so a second call with
// the same password restores the bytes and the length never changes. For the single byte 65 the
// key is 0x39 ^ ((65 + 1) % 255) = 0x7B.
void pwdstream(QByteArray& bytes, const QString& password)
{
    std::uint8_t key = PhotoScrambleSeed;
    const QByteArray pw = EncodeLocal(password);
    // The position counts from 1 and is part of the sum, so order matters: bytes 65, 66 contribute
    // 66 ^ 68 = 6, while 66, 65 contribute 67 ^ 67 = 0.
    for (int p = 1; p <= pw.size(); ++p) {
        const int c = static_cast<std::uint8_t>(pw[p - 1]);
        key = static_cast<std::uint8_t>(key ^ ((c + p) % 255));
    }
    char* data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ key);
}

// The range is checked against the file's length before anything is read, and sound is empty after
// any failure. The sum is 64-bit, so a large offset plus size does not wrap.
bool LoadWaveFromAlbum(const QString& fileName, qint64 offset, QByteArray& sound, int size)
{
    sound.clear();
    if (offset < 0 || size < 0)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || offset + size > file.size() || !file.seek(offset))
        return false;
    sound = file.read(size);
    if (sound.size() != size) {
        sound.clear();
        return false;
    }
    return true;
}

// SameFile does the comparison, so another spelling of the damaged file's path is recognised too.
bool WouldReplaceDamagedAlbum(const QString& fileName)
{
    return !DamagedAlbumFile.isEmpty() && SameFile(fileName, DamagedAlbumFile);
}

TPhotoFileRecord PhotoFileRecordOf(const TPhotoHeader1& photo, std::int32_t soundOffset)
{
    // Value-initialised so that the padding bytes, which go to disk with the rest, are zero and
    // not leftover memory.
    TPhotoFileRecord rec{};
    rec.Name = photo.Name;
    rec.Photographer = photo.Photographer;
    rec.ShootTime = photo.ShootTime;
    rec.Description = photo.Description;
    rec.AlwaysOne = 1;
    rec.PhotoSize = static_cast<std::int32_t>(photo.Photo.size());
    rec.HasSound = photo.HasSound ? 1 : 0;
    rec.Width = photo.Width;
    rec.Height = photo.Height;
    rec.SoundOffset = soundOffset;
    rec.SoundSize = photo.SoundSize;
    rec.Effect = photo.Effect;
    return rec;
}

// Stamps the header, writes it, then writes record, photo bytes and sound for each photo in turn,
// and commits at the end. The model's sound offsets, file name and modified flag change only after
// a successful commit, so a failed save still leaves the album marked as it was. With stored, the
// converted bytes go to the file only and the photos in memory keep their own.
bool SaveAlbumToFile(const QString& fileName, const std::function<void(int, int)>& progress, QString& errorText,
                     const TStoredPhoto& stored)
{
    errorText.clear();
    std::memcpy(AlbumHeader.Magic, kMagic, sizeof(kMagic));
    AlbumHeader.Version = AlbumVersion160;
    AlbumHeader.PhotoCount = PhotoCount;

    // Written beside the target and renamed over it once complete, so the
    // previous album (and the sounds still read from it) stays intact until then.
    TOutputFile file(fileName);
    const QByteArray header = HeaderToBytes(AlbumHeader);
    // A file that cannot be written is named with the system's reason; the
    // reasons are unknown only when the system gives none.
    const auto writeFailed = [&] {
        const QString reason = DeviceReason(file);
        errorText = WriteFailureText(QString::fromUtf8(reason.isEmpty() ? AlbumSaveFailedText : AlbumWriteFailedText),
                                     fileName, reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return writeFailed();

    // A sound's new place, held back until the commit: up to then the old file is still the one on
    // disk and the old offsets are the valid ones.
    struct WrittenSound {
        int Index;
        std::int32_t Offset;
    };
    std::vector<WrittenSound> written;
    qint64 position = header.size();
    // The stored form of each photo is made on the workers a few photos ahead
    // of the one written, and taken in the album's order.
    struct StoredForm {
        bool Ok = false;
        QByteArray Bytes;
        QSize Size;
        QString Why;
    };
    TOrderedJobs<StoredForm> ahead;
    int started = 0;
    for (int i = 0; i < PhotoCount; ++i) {
        const TPhotoHeader1& photo = Photos[i];
        // A copy that shares its data until changed, so scrambling it below leaves the photo in
        // memory readable.
        QByteArray bytes = photo.Photo;
        QSize storedSize;
        if (stored) {
            // Tops up the running jobs before one is taken. Jobs start in index order and each
            // pass takes exactly one, so the oldest result belongs to photo i. The comparison lets
            // a job start when none is running, so there is one to take.
            for (; started < PhotoCount && ahead.Running() <= ahead.Room(); ++started) {
                const QByteArray own = Photos[started].Photo;
                // The job holds its own reference to the photo's bytes. It is noexcept, so an
                // exception leaving it would end the program; the catch turns it into a refused
                // photo instead.
                ahead.Start([&stored, own]() noexcept {
                    StoredForm form;
                    try {
                        form.Ok = stored(own, form.Bytes, form.Size, form.Why);
                    } catch (...) {
                        form.Ok = false;
                    }
                    return form;
                });
            }
            const StoredForm form = ahead.TakeOldest();
            if (!form.Ok) {
                file.cancelWriting();
                // Name and reason go in through one arg call, so a percent sign followed by a
                // digit in the photo's name is not taken for the next placeholder. An empty reason
                // leaves a trailing space, which trimmed removes.
                errorText = QStringLiteral("Photo %1: %2 cannot be stored. %3")
                                .arg(i + 1)
                                .arg(photo.Name.Get(), form.Why)
                                .trimmed();
                return false;
            }
            bytes = form.Bytes;
            storedSize = form.Size;
        }
        QByteArray sound;
        // A sound that cannot be read fails the save rather than being dropped
        // from the album unnoticed.
        const bool hasSound = photo.HasSound;
        if (hasSound && !LoadWaveFromAlbum(photo.SoundFile, photo.SoundOffset, sound, photo.SoundSize)) {
            file.cancelWriting();
            errorText = QString::fromUtf8(AlbumSaveFailedText);
            return false;
        }
        // The sound follows the record and the photo. With a 1,592-byte header, a 352-byte record
        // and a first photo of 1,000 bytes, its sound starts at 2944; if that is 500 bytes long,
        // the next block starts at 3444.
        const qint64 soundOffset = position + static_cast<qint64>(sizeof(TPhotoFileRecord)) + bytes.size();
        if (soundOffset + sound.size() > std::numeric_limits<std::int32_t>::max()) {
            // Offsets in the file are 32-bit: an album this large cannot be stored.
            file.cancelWriting();
            errorText = QString::fromUtf8(AlbumSaveFailedText);
            return false;
        }

        TPhotoFileRecord rec = PhotoFileRecordOf(photo, static_cast<std::int32_t>(soundOffset));
        // The record has to describe the bytes really written, because a reader uses PhotoSize to
        // find the sound and the next block.
        if (stored) {
            rec.PhotoSize = static_cast<std::int32_t>(bytes.size());
            rec.Width = storedSize.width();
            rec.Height = storedSize.height();
        }
        // Done after PhotoSize is set, which holds because scrambling keeps the length. The sound
        // is written as it is, since LoadWaveFromAlbum reads it back without a password.
        if (AlbumHeader.PasswordProtected)
            pwdstream(bytes, AlbumPassword);

        const QByteArray recBytes = RecordBytes(rec);
        if (file.write(recBytes) != recBytes.size() || file.write(bytes) != bytes.size() ||
            (hasSound && file.write(sound) != sound.size())) {
            // The error text is built before the writing is cancelled, since it takes its reason
            // from the file object.
            writeFailed();
            file.cancelWriting();
            return false;
        }
        position = soundOffset + (hasSound ? sound.size() : 0);
        if (hasSound)
            written.push_back({i, rec.SoundOffset});
        if (progress)
            progress(i + 1, PhotoCount);
    }
    if (!file.commit(NoStop))
        return writeFailed();

    // Sounds read from the file just replaced now lie at their new offsets.
    for (const WrittenSound& w : written) {
        TPhotoHeader1& photo = Photos[w.Index];
        if (SameFile(photo.SoundFile, fileName))
            photo.SoundOffset = w.Offset;
    }
    if (WouldReplaceDamagedAlbum(fileName))
        DamagedAlbumFile.clear();  // it now holds a whole album
    AlbumFileName = fileName;
    AlbumModified = false;
    KeepEmbellishmentFiles();
    return true;
}

// Copies the mapped fields, then sets those that version 0x0100 did not have. Anything neither
// copied nor set keeps what the caller had in header, so it should come in with defaults. False
// when the old header is shorter than 1,336 bytes, and header is then untouched.
bool MapHeader100(const QByteArray& oldHeader, TAlbumHeader& header)
{
    if (oldHeader.size() < AlbumHeaderSize100)
        return false;
    auto* target = reinterpret_cast<char*>(&header);
    for (const FieldMap& f : kHeader100Map)
        std::memcpy(target + f.NewOffset, oldHeader.constData() + f.OldOffset, static_cast<size_t>(f.Size));
    header.PlayerSkin = 0;
    header.PlayPhotoSounds = 1;
    header.LyricsFontName.Set(QStringLiteral("Tahoma"));
    header.LyricsFontSize = 18;
    header.LyricsColor = 0x00FFFF;
    return true;
}

namespace {

// Reads the photo blocks that follow the header, up to end (the file's length,
// or where an album kept inside another file stops); Record is the record type
// of the file's version. Every whole block is handed to append, which returns
// the photo's index or -1 when it cannot take it; reading stops at the first
// block that does not lie whole before end (an album cut short), and the
// result is the number of photos read. With soundsWhereTheyLie, a sound's
// offset is where its bytes are in the file (right after the photo's bytes)
// rather than the stored value, which an album kept inside another file counts
// from its own start.
template <typename Record>
int ReadPhotoBlocks(QFile& file, qint64 end, const QString& fileName, const QString& password, bool scrambled,
                    int count, bool soundsWhereTheyLie, const std::function<int(TPhotoHeader1&&)>& append)
{
    for (int i = 0; i < count; ++i) {
        // Checked against end and not the file's length, because in a slideshow program other data
        // follows the album.
        if (end - file.pos() < static_cast<qint64>(sizeof(Record)))
            return i;
        Record rec;
        if (!ReadRecord(file, rec))
            return i;
        // Both sizes are checked before any photo bytes are read, so a damaged size cannot ask for
        // a huge read. With 5,000 bytes remaining, a photo of 4,000 and a sound of 1,500 are
        // refused, since only 1,000 are left. Subtracting in 64 bits also avoids overflowing the
        // sum of two 32-bit sizes.
        const qint64 remaining = end - file.pos();
        if (rec.PhotoSize < 0 || rec.PhotoSize > remaining)
            return i;
        // The sound must be there too: a block cut inside its sound is damaged.
        if (rec.HasSound != 0 && (rec.SoundSize < 0 || rec.SoundSize > remaining - rec.PhotoSize))
            return i;
        TPhotoHeader1 photo;
        photo.Photo = file.read(rec.PhotoSize);
        if (photo.Photo.size() != rec.PhotoSize)
            return i;
        if (scrambled)
            pwdstream(photo.Photo, password);
        photo.Name = rec.Name;
        photo.Photographer = rec.Photographer;
        photo.ShootTime = rec.ShootTime;
        // Goes through the raw bytes because the two record versions hold descriptions of
        // different lengths, 99 and 255.
        photo.Description.SetBytes(rec.Description.Bytes());
        photo.Width = rec.Width;
        photo.Height = rec.Height;
        photo.Effect = rec.Effect;
        photo.HasSound = rec.HasSound != 0;
        photo.SoundFile = fileName;
        photo.SoundOffset = rec.SoundOffset;
        photo.SoundSize = rec.SoundSize;
        if (photo.HasSound && soundsWhereTheyLie) {
            // Sound offsets are 32-bit in memory as in the file.
            if (file.pos() > std::numeric_limits<std::int32_t>::max())
                return i;
            photo.SoundOffset = static_cast<std::int32_t>(file.pos());
        }
        // The sound is skipped, not loaded. This seek brings the file to the next record, so
        // leaving it out would make sound bytes be read as a record.
        if (photo.HasSound && !file.seek(file.pos() + rec.SoundSize))
            return i;
        if (append(std::move(photo)) < 0)
            return i;
    }
    return count;
}

} // namespace

// The current album is closed before the file is even opened. The header goes live only after
// version, password and photo count have passed, so earlier failures leave an empty album. A file
// cut short in its photo blocks returns true with error set to Damaged, so a caller has to look at
// both.
bool LoadAlbumFromFile(const QString& fileName, const AskPasswordFunc& askPassword, AlbumLoadError& error,
                       QString& errorText, const std::function<void(int)>& photoRead)
{
    error = AlbumLoadError::None;
    errorText.clear();
    CloseAlbumModel();
    AlbumPassword.clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = AlbumLoadError::CannotRead;
        return false;
    }
    const QByteArray head = file.read(AlbumHeaderSize);
    // Ten bytes are the least needed to tell the version: the mark fills bytes 0 to 6, and the
    // version is the two bytes at offset 8.
    if (head.size() < 10 || std::memcmp(head.constData(), kMagic, sizeof(kMagic)) != 0) {
        error = AlbumLoadError::NotAnAlbum;
        return false;
    }
    std::uint16_t version = 0;
    std::memcpy(&version, head.constData() + 8, sizeof(version));

    TAlbumHeader header = AlbumHeader;  // the defaults closing the album gave it
    QString wrongPasswordText;
    qint64 blocksStart = 0;
    switch (version) {
    case AlbumVersion160:
    case AlbumVersion150:
        if (!HeaderFromBytes(head, header)) {
            error = AlbumLoadError::Damaged;
            return false;
        }
        blocksStart = AlbumHeaderSize;
        wrongPasswordText = version == AlbumVersion160
                                ? QStringLiteral("Wrong password!")
                                : QStringLiteral("Album wrong password, open the album file failed!");
        break;
    case AlbumVersion100:
        // The read above may have gone past the shorter old header into the first photo block, so
        // only its own 1,336 bytes are passed on. The seek to blocksStart below then returns to
        // where the blocks begin.
        if (!MapHeader100(head.left(AlbumHeaderSize100), header)) {
            error = AlbumLoadError::Damaged;
            return false;
        }
        blocksStart = AlbumHeaderSize100;
        wrongPasswordText = QStringLiteral("Album password error, open photo album file failed!");
        break;
    default:
        error = AlbumLoadError::LaterVersion;
        errorText = QString::fromUtf8(AlbumLaterVersionText);
        return false;
    }

    QString password;
    if (header.PasswordProtected) {
        if (!askPassword || !askPassword(password)) {
            error = AlbumLoadError::PasswordCancelled;
            return false;
        }
        if (PasswordCheckValue(password) != header.PasswordCheck) {
            error = AlbumLoadError::WrongPassword;
            errorText = wrongPasswordText;
            return false;
        }
    }

    const int count = header.PhotoCount;
    if (count < 0 || count > MaxPhotos || !file.seek(blocksStart)) {
        error = AlbumLoadError::Damaged;
        return false;
    }
    AlbumHeader = header;
    const bool scrambled = header.PasswordProtected != 0;
    // Adds the photo to the open album and reports it only if it was taken; a negative index makes
    // ReadPhotoBlocks stop.
    const auto append = [&photoRead](TPhotoHeader1&& photo) {
        const int index = AppendPhoto(std::move(photo));
        if (index >= 0 && photoRead)
            photoRead(index);
        return index;
    };
    const qint64 end = file.size();
    const int read = version == AlbumVersion150
                         ? ReadPhotoBlocks<TPhotoFileRecord15>(file, end, fileName, password, scrambled, count, false,
                                                               append)
                         : ReadPhotoBlocks<TPhotoFileRecord>(file, end, fileName, password, scrambled, count, false,
                                                             append);
    // Takes the number of photos the model holds, which for a damaged file is lower than the count
    // in its header.
    AlbumHeader.PhotoCount = PhotoCount;
    AlbumPassword = password;
    AlbumFileName = fileName;
    AlbumModified = false;
    if (read < count) {
        // Cut short: the whole photos are kept, and the file must not be
        // replaced by this smaller album unasked.
        error = AlbumLoadError::Damaged;
        errorText = QString::fromUtf8(AlbumDamagedText).arg(read).arg(count);
        DamagedAlbumFile = fileName;
    }
    return true;
}

const char* const ExeNotAPackageText =
    "您要导入的不是《Quorvel Zeviz Udova Vavud》制作生成的EXE电子相册或者电子相册不完整或有损坏，无法导入！";
const char* const ExeNotAnAlbumText = "您要导入的EXE文件并不是《Quorvel Zeviz Udova Vavud》制作生成的EXE格式电子相册。";
const char* const ExeWrongVersionText = "只能导入1.5、1.6、1.7版制作生成的EXE相册。";
const char* const ExeImportNotAllowedText = "EXE相册制作者不允许EXE相册内容被导入！";
const char* const ExeWrongPasswordText = "相册密码错误，打开相册文件失败！";

bool ReadExeTrailer(const QString& fileName, qint64& albumOffset, QString& errorText)
{
    albumOffset = 0;
    // Set in advance so that each early return reports it; only the success path clears it.
    errorText = QString::fromUtf8(ExeNotAPackageText);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    ExeTrailer trailer{};
    // Older programs end in 12 bytes, today's in 16 whose last 12 are the same values.
    if (size < static_cast<qint64>(sizeof(ExeTrailer)) || !file.seek(size - static_cast<qint64>(sizeof(ExeTrailer)))
        || !ReadRecord(file, trailer))
        return false;
    // This match is what identifies the trailer. The stored length is 32-bit, so a file of 4 GiB
    // or more cannot match.
    if (static_cast<qint64>(trailer.FileLength) != size)
        return false;
    albumOffset = trailer.AlbumOffset;
    errorText.clear();
    return true;
}

// All or nothing, unlike LoadAlbumFromFile: if one block cannot be read whole, album is emptied
// again and the call fails. The checks run from mark to version, import permission and password,
// so a user is not asked for a password to an album that would be refused anyway.
bool ReadEmbeddedAlbum150(const QString& fileName, qint64 offset, qint64 end, const AskPasswordFunc& askPassword,
                          LoadedAlbum& album, QString& errorText)
{
    album = LoadedAlbum{};
    errorText.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The caller's end is limited to the real length, so the size checks below hold even if it was
    // too large.
    end = std::min(end, file.size());
    QByteArray head;
    if (offset >= 0 && end - offset >= AlbumHeaderSize && file.seek(offset))
        head = file.read(AlbumHeaderSize);
    if (head.size() != AlbumHeaderSize || std::memcmp(head.constData(), kMagic, sizeof(kMagic)) != 0) {
        errorText = QString::fromUtf8(ExeNotAnAlbumText);
        return false;
    }
    TAlbumHeader header{};
    if (!HeaderFromBytes(head, header))
        return false;
    if (header.Version != AlbumVersion150) {
        errorText = QString::fromUtf8(ExeWrongVersionText);
        return false;
    }
    if (header.AllowExeOutput == 0) {
        errorText = QString::fromUtf8(ExeImportNotAllowedText);
        return false;
    }
    QString password;
    if (header.PasswordProtected != 0) {
        if (!askPassword || !askPassword(password))
            return false;
        if (PasswordCheckValue(password) != header.PasswordCheck) {
            errorText = QString::fromUtf8(ExeWrongPasswordText);
            return false;
        }
    }
    const int count = header.PhotoCount;
    // Each photo needs at least its record: a count beyond that is damage.
    if (count < 0 || count > MaxPhotos
        || static_cast<qint64>(count) * static_cast<qint64>(sizeof(TPhotoFileRecord15)) > end - file.pos())
        return false;
    album.Photos.reserve(static_cast<size_t>(count));
    const auto append = [&album](TPhotoHeader1&& photo) {
        album.Photos.push_back(std::move(photo));
        return static_cast<int>(album.Photos.size()) - 1;
    };
    // Sounds take the position where their bytes lie in the program file, since the stored offsets
    // count from the start of the album.
    const int read = ReadPhotoBlocks<TPhotoFileRecord15>(file, end, fileName, password, header.PasswordProtected != 0,
                                                         count, true, append);
    if (read < count) {
        album = LoadedAlbum{};
        return false;
    }
    album.Header = header;
    album.Password = password;
    return true;
}

// Photos are moved, so album is left empty. The imported sounds still lie in the program file,
// which must stay readable until the album has been saved, because SaveAlbumToFile copies them
// from there.
void InstallImportedAlbum(LoadedAlbum&& album)
{
    CloseAlbumModel();
    const int count = std::min(static_cast<int>(album.Photos.size()), MaxPhotos);
    for (int i = 0; i < count; ++i)
        Photos[static_cast<size_t>(i)] = std::move(album.Photos[static_cast<size_t>(i)]);
    AlbumHeader = album.Header;
    PhotoCount = count;
    AlbumHeader.PhotoCount = count;
    AlbumPassword = album.Password;
    // With no name of its own the album is not tied to the program file, and a damaged file noted
    // earlier no longer concerns it.
    AlbumFileName.clear();
    DamagedAlbumFile.clear();
    AlbumModified = true;
    album = LoadedAlbum{};
}
