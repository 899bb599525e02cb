/*
 * Builds player packages and checks them: MakePlayerHead joins stub, optional data file and icon
 * image, TAlbumTempFile supplies the album's bytes, and WritePlayerPackage lets a caller's body
 * write into a new file that then takes the old one's place. An icon goes through ExtractIconImage
 * first and, when it holds no 32 x 32 image, through NormalizeIcon and MakeIconFile32. Checking
 * rests on the file's length kept in its last four bytes, which CheckPlayerPackage and
 * ReadGameTrailer compare with the real length. Failures travel as a PackageError, which
 * ShowPackageFailure turns into a message.
 */
#include "album/PlayerPackage.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "album/Settings.h"
#include "platform/BesideFile.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The 32 x 32 image signature of an icon: a bitmap header of size 40, width 32,
// height 64 (image and mask).
constexpr unsigned char IconSignature[9] = {0x28, 0, 0, 0, 0x20, 0, 0, 0, 0x40};
constexpr std::uint32_t Icon256ImageSize = 2216;

} // namespace

bool ReadWholeFile(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll gives back what it got even when a read fails halfway, so the error state decides;
    // bytes may then hold a part of the file.
    return file.error() == QFileDevice::NoError;
}

bool AppendFileBytes(QIODevice& out, const QString& fileName, qint64 size)
{
    constexpr qint64 CopyChunk = 1 << 20;
    QFile in(fileName);
    // The length is compared before anything is written, so a file that changed size since it was
    // measured adds nothing to out.
    if (!in.open(QIODevice::ReadOnly) || in.size() != size)
        return false;
    qint64 left = size;
    while (left > 0) {
        // At most 1 MiB is in memory at a time: 2.5 MiB goes over as 1, 1 and 0.5. An empty chunk
        // means the file ended early, and by then out already holds the earlier chunks, so the
        // caller must give up the whole output.
        const QByteArray chunk = in.read(std::min(left, CopyChunk));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        left -= chunk.size();
    }
    return true;
}

bool ExtractIconImage(const QByteArray& icon, QByteArray& image)
{
    if (icon.size() < 60)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(icon.constData());
    // i is the last byte of the nine compared. In an icon with one image the directory takes 22
    // bytes, so the signature lies at 22 to 30, matches at i = 30, and the image handed back
    // begins at byte 31. The signature itself is left out; the first match wins.
    for (qsizetype i = 10; i < icon.size(); ++i) {
        if (std::memcmp(bytes + i - 8, IconSignature, sizeof(IconSignature)) == 0) {
            image = icon.mid(i + 1);
            return true;
        }
    }
    return false;
}

bool ExtractIconImage(const QString& iconFile, QByteArray& image)
{
    QByteArray icon;
    return ReadWholeFile(iconFile, icon) && ExtractIconImage(icon, image);
}

// Writes the icon byte by byte in the layout ExtractIconImage searches: the header fields 40, 32
// and 64 written below are exactly its signature, so its result can be found again without a
// further check of the picture's kind.
QByteArray MakeIconFile32(const QImage& picture)
{
    constexpr int Side = 32;
    // The sides are stretched to 32 whatever the picture's proportions. ARGB32 gives four bytes a
    // pixel, so a scan line can be copied as it stands and its alpha read for the mask.
    const QImage image = picture.scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    const int maskStride = 4;  // 32 bits of mask a row, already a multiple of 4 bytes
    // 40 + 4,096 + 128 = 4,264 bytes, which differs from the size IsIcon256Color looks for.
    const std::uint32_t imageSize = 40 + Side * Side * 4 + Side * maskStride;

    QByteArray out;
    auto put16 = [&out](int v) { out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF)); };
    auto put32 = [&out](std::uint32_t v) { out.append(U32Bytes(v)); };
    // Icon directory with one entry.
    put16(0);
    put16(1);
    put16(1);
    out.append(static_cast<char>(Side)).append(static_cast<char>(Side));
    out.append('\0').append('\0');  // no palette, reserved
    put16(1);                       // planes
    put16(32);                      // bits per pixel
    put32(imageSize);
    // The image starts right after the 6-byte directory header and its one 16-byte entry, at byte
    // 22.
    put32(6 + 16);
    // The image: bitmap header (height counts image and mask), pixels bottom-up, mask.
    put32(40);
    put32(Side);
    put32(Side * 2);
    put16(1);
    put16(32);
    put32(0);
    put32(Side * Side * 4 + Side * maskStride);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    for (int y = Side - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), Side * 4);
    QByteArray mask(Side * maskStride, '\0');
    // The mask runs bottom-up like the pixels, so its row 0 describes y = 31. A set bit marks a
    // fully transparent pixel, leftmost pixel in the highest bit: x = 10 sets 0x20 in byte 1 of
    // its row. Partly transparent pixels keep a 0 bit and rely on their alpha.
    for (int y = Side - 1, row = 0; y >= 0; --y, ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < Side; ++x)
            if (qAlpha(line[x]) == 0)
                mask[row * maskStride + x / 8] = static_cast<char>(mask[row * maskStride + x / 8] | (0x80 >> (x % 8)));
    }
    out.append(mask);
    return out;
}

bool NormalizeIcon(const QString& iconFile, QByteArray& icoFile)
{
    QImageReader reader(iconFile);
    // Of an icon with several images, the one nearest to 32 x 32.
    QImage best;
    // A reader that cannot tell its number of images may report 0 or less; one read is still
    // tried. The first image needs no jump.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.isNull())
            continue;
        // Only widths are compared, and a tie keeps the earlier image: of 16, 48 and 256 the 16
        // stays, as 48 is just as far from 32.
        if (best.isNull() || std::abs(image.width() - 32) < std::abs(best.width() - 32))
            best = image;
    }
    if (best.isNull())
        return false;
    icoFile = MakeIconFile32(best);
    return true;
}

bool IsIcon256Color(const QString& iconFile)
{
    // The first directory entry's image size: a 32 x 32 image with 256 colours
    // takes 40 + 1,024 (palette) + 1,024 (pixels) + 128 (mask) = 2,216 bytes.
    // Its low byte alone (168) would also match a 32-bit image of 4,264 bytes.
    QFile file(iconFile);
    std::uint32_t size = 0;
    // The size field stands 8 bytes into the first entry, after the 6-byte directory header, hence
    // 14. A file too short for it counts as not 256-colour.
    return file.open(QIODevice::ReadOnly) && file.seek(14) &&
           file.read(reinterpret_cast<char*>(&size), 4) == 4 && size == Icon256ImageSize;
}

void ShowPackageFailure(QWidget* owner, TWriter writer, PackageError error, const QString& text)
{
    // The first three errors concern the target file, so they are shown as the writer's failure;
    // the rest come from the icon or the stub and need no writer.
    switch (error) {
    case PackageError::CannotOpenTarget:
    case PackageError::WriteFailed:
    case PackageError::CheckFailed:
        ShowWriteFailure(owner, writer, text);
        break;
    default:
        ShowMessage(owner, text, MsgIcon::Error);
        break;
    }
}

QString ResolveIconFile(const QString& iconFile, const QString& stubFolder)
{
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile())
        return iconFile;
    const QString defaultIcon = IncludeTrailingSlash(stubFolder) + DefaultIconName;
    return QFileInfo(defaultIcon).isFile() ? defaultIcon : QString();
}

bool MakePlayerHead(const TPlayerStubLayout& layout, const QString& stubFolder, const QString& iconFile,
                    QByteArray& head, PackageError& error)
{
    error = PackageError::None;
    QByteArray iconImage;
    // The icon's own image is preferred, since it keeps its colour depth; a redrawn 32-bit one is
    // made only when no 32 x 32 image is found. Its bytes stay in memory and the icon file is not
    // changed.
    if (!ExtractIconImage(iconFile, iconImage)) {
        QByteArray normalized;
        if (!NormalizeIcon(iconFile, normalized) || !ExtractIconImage(normalized, iconImage)) {
            error = PackageError::IconUnusable;
            return false;
        }
    }
    const QString folder = IncludeTrailingSlash(stubFolder);
    QByteArray stub;
    QByteArray data;
    QString dataName = layout.DataName;
    // The colour test looks at the icon file as chosen, not at a normalised copy. It is skipped
    // when the layout names no separate 256-colour data file.
    if (!layout.Data256Name.isEmpty() && IsIcon256Color(iconFile))
        dataName = layout.Data256Name;
    // An empty stub counts as missing, while an empty data file is accepted. head is assigned only
    // after all reads succeeded, so it is unchanged on failure.
    if (!QFileInfo(folder + layout.StubName).isFile() || !ReadWholeFile(folder + layout.StubName, stub) ||
        stub.isEmpty() ||
        (!dataName.isEmpty() && (!QFileInfo(folder + dataName).isFile() || !ReadWholeFile(folder + dataName, data)))) {
        error = PackageError::StubMissing;
        return false;
    }
    head = stub + data + iconImage;
    return true;
}

TAlbumTempFile::~TAlbumTempFile()
{
    // The name is empty until Save has asked for a temporary file. Copying is deleted in the class
    // because two owners would both remove it.
    if (!fileName.isEmpty()) {
        QFile::remove(fileName);
        ::UnregisterTempFile(fileName);
    }
}

bool TAlbumTempFile::Save(const QString& nearFile)
{
    // Saving names the album after the file and marks it saved; the user's
    // album keeps its own name and state.
    const QString savedName = AlbumFileName;
    const bool savedModified = AlbumModified;
    ErrorText.clear();
    // The photos go in as their players draw them.
    const TStoredPhoto packaged = [](const QByteArray& photo, QByteArray& bytes, QSize& stored, QString& why) {
        bytes = PackagedPhoto(photo, &stored, &why);
        return !bytes.isEmpty();
    };
    // No temporary name means no save is tried. The two globals are put back below whether or not
    // saving worked.
    const bool saved = GetTempFileFor(nearFile, fileName) && SaveAlbumToFile(fileName, {}, ErrorText, packaged);
    AlbumFileName = savedName;
    AlbumModified = savedModified;
    // The size is recorded now so that AppendTo can refuse a file whose length has changed since;
    // it is the figure callers get from Size.
    size = saved ? QFileInfo(fileName).size() : 0;
    return saved && size > 0;
}

bool TAlbumTempFile::AppendTo(QIODevice& out) const
{
    return !fileName.isEmpty() && AppendFileBytes(out, fileName, size);
}

// The order matters: write, flush to disk, close, verify, then rename. Any earlier return leaves
// written uncommitted, so the package already at fileName is still the one found there.
bool WritePlayerPackage(const QString& fileName, const std::function<bool(QIODevice&)>& body, PackageError& error,
                        QString& reason, const std::function<bool(const QString& writtenFile)>& verify)
{
    error = PackageError::None;
    reason.clear();
    // A link keeps pointing at the package it named.
    TBesideFile written(fileName);
    if (written.FileName().isEmpty()) {
        reason = written.ErrorText;
        error = PackageError::CannotOpenTarget;
        return false;
    }
    TWholeWritesFile<QFile> out(written.FileName());
    // Opened for reading too, so body may go back over what it wrote. Each step runs only when the
    // one before it succeeded.
    bool ok = out.open(QIODevice::ReadWrite) && body(out) && out.flush();
    // flush hands the bytes to the system; fsync waits until they are on the disk, so that the
    // rename cannot put a file in place whose contents are still pending. errno is copied at once,
    // before another call can change it.
    if (ok && ::fsync(out.handle()) != 0) {
        const int why = errno;
        reason = SystemReason(why);
        ok = false;
    }
    // Taken before close, while the device still holds the error of the step that failed; a reason
    // from fsync is kept.
    if (!ok && reason.isEmpty())
        reason = DeviceReason(out);
    out.close();
    // Closing can itself report a write error, so a file that was fine until here can still be
    // refused.
    if (ok && out.error() != QFileDevice::NoError) {
        reason = DeviceReason(out);
        ok = false;
    }
    if (!ok) {
        error = PackageError::WriteFailed;
        return false;
    }
    // The check opens the file by name, which is why it comes after close: it sees what was really
    // written, not what is buffered.
    if (verify && !verify(written.FileName())) {
        error = PackageError::CheckFailed;
        return false;
    }
    if (!written.Commit(NoStop)) {
        reason = written.ErrorText;
        error = PackageError::WriteFailed;
        return false;
    }
    // The package is a program: whoever may read it may run it.
    const QString target = WrittenTarget(fileName);
    QFile::Permissions perms = QFile::permissions(target);
    // Run permission follows read permission class by class: 0640 becomes 0750 and 0600 becomes
    // 0700.
    if (perms & QFileDevice::ReadOwner)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (perms & QFileDevice::ReadGroup)
        perms |= QFileDevice::ExeGroup;
    if (perms & QFileDevice::ReadOther)
        perms |= QFileDevice::ExeOther;
    QFile::setPermissions(target, perms);
    return true;
}

PackageCheck CheckPlayerPackage(const QString& fileName, const TPlayerStubLayout& layout, const QString& stubFolder,
                                const std::function<bool(QIODevice&)>& walk)
{
    const QString stubFile = IncludeTrailingSlash(stubFolder) + layout.StubName;
    QFile file(fileName);
    QByteArray stub;
    if (!QFileInfo(stubFile).isFile() || !file.open(QIODevice::ReadOnly) || !ReadWholeFile(stubFile, stub))
        return PackageCheck::Missing;
    const qint64 trailerSize = 4 * qint64(layout.TrailerValues);
    std::uint32_t stored = 0;
    // The stored length has 32 bits, so a package of 4 GiB or more can never match. The trailer's
    // earlier values are not looked at here; walk may read them.
    if (file.size() < trailerSize || !file.seek(file.size() - 4) ||
        file.read(reinterpret_cast<char*>(&stored), 4) != 4 || stored != file.size())
        return PackageCheck::LengthWrong;
    if (walk && !walk(file))
        return PackageCheck::LengthWrong;
    const qint64 mark = layout.DataStartsWithZero ? 1 : 0;
    // The size test comes first so that stub, zero byte and trailer cannot overlap: a 500,000-byte
    // stub with the zero byte and two trailer values needs at least 500,009 bytes. seek(0) is
    // needed because the length read and walk moved the position.
    if (stub.isEmpty() || file.size() < stub.size() + mark + trailerSize || !file.seek(0) ||
        file.read(stub.size()) != stub || (mark && file.read(1) != QByteArray(1, '\0')))
        return PackageCheck::StubDiffers;
    return PackageCheck::Good;
}

bool ReportPackageCheck(PackageCheck check, const QString& failText, PackageError& error, QString& errorText)
{
    if (check == PackageCheck::Good)
        return true;
    error = PackageError::WriteFailed;
    // For Missing, errorText keeps what the caller had in it.
    if (check != PackageCheck::Missing)
        errorText = failText;
    return false;
}

bool ReadGameTrailer(QIODevice& device, qint64& offset, qint64& end, QString& errorText)
{
    const qint64 length = device.size();
    std::uint32_t trailer[2] = {};
    // For a file of 1,000 bytes the trailer is read at 992: offset from 992, length from 996, and
    // end becomes 992. offset is handed on as stored and is not compared with end here.
    if (length < 8 || !device.seek(length - 8) || device.read(reinterpret_cast<char*>(trailer), 8) != 8) {
        errorText = QStringLiteral("the file is too short for a game");
        return false;
    }
    if (trailer[1] != length) {
        errorText = QStringLiteral("the trailer's length is not the file's length");
        return false;
    }
    offset = trailer[0];
    end = length - 8;
    return true;
}
