/*
 * Builds a player package as one file and checks the result. MakePlayerHead gathers the opening
 * bytes in memory, TAlbumTempFile keeps the album on disk until it is copied in, and
 * WritePlayerPackage runs the caller's body against a file that replaces the target only on
 * success. CheckPlayerPackage then reads the package back, and ReportPackageCheck turns its
 * outcome into the caller's error values. The body has to end with the file's length, since the
 * check compares the last four bytes with the real size.
 */
#include "slideshow/PlayerPackage.h"

#include "slideshow/SlideshowPackage.h"

#include "app/AlbumFile.h"
#include "app/AlbumModel.h"
#include "app/Settings.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The last number must match what the package's writer puts out: 4 values make a trailer of 16
// bytes, 2 make 8.
const TPlayerStubLayout SlideshowStubLayout{PlayerStubName, StubData32Name, StubData256Name, 4};
const TPlayerStubLayout BookStubLayout{QStringLiteral("exe2.exe"), QStringLiteral("ext3.dat"), QString(), 4};
const TPlayerStubLayout JigsawStubLayout{QStringLiteral("exe4.exe"), QString(), QString(), 2};
const TPlayerStubLayout SpotStubLayout{QStringLiteral("exe3.exe"), QString(), QString(), 2};

bool ReadWholeFile(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll returns what it got even when reading breaks off, so only the error state tells a
    // whole file from a partial one.
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool AppendFileBytes(QIODevice& out, const QString& fileName, qint64 size)
{
    constexpr qint64 CopyChunk = 1 << 20;
    QFile in(fileName);
    // A wrong size is noticed before anything is written. A failure later in the loop leaves part
    // of the file in out, so the caller must give the output up.
    if (!in.open(QIODevice::ReadOnly) || in.size() != size)
        return false;
    qint64 left = size;
    while (left > 0) {
        const QByteArray chunk = in.read(std::min(left, CopyChunk));
        // An empty chunk means an error or a file that shrank meanwhile; without this test left
        // would stop falling and the loop would not end.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        left -= chunk.size();
    }
    return true;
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
    // The icon is tried as it is first; only when that fails is it normalised in memory and tried
    // again.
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
    if (!layout.Data256Name.isEmpty() && IsIcon256Color(iconFile))
        dataName = layout.Data256Name;
    // An empty stub counts as missing, while an empty data file is accepted. head is assigned only
    // after everything is loaded, so a failure leaves it as it was.
    if (!QFileInfo(folder + layout.StubName).isFile() || !ReadWholeFile(folder + layout.StubName, stub) ||
        stub.isEmpty() ||
        (!dataName.isEmpty() && (!QFileInfo(folder + dataName).isFile() || !ReadWholeFile(folder + dataName, data)))) {
        error = PackageError::StubMissing;
        return false;
    }
    head = stub + data + iconImage;
    return true;
}

// This also cleans up after a failed Save, as long as a temporary name had been obtained.
TAlbumTempFile::~TAlbumTempFile()
{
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
    QString saveError;
    const bool saved = GetTempFileFor(nearFile, fileName) && SaveAlbumToFile(fileName, {}, saveError);
    // Restored whether or not the saving succeeded.
    AlbumFileName = savedName;
    AlbumModified = savedModified;
    // The size is recorded for AppendTo, which refuses the file if its length has changed since.
    size = saved ? QFileInfo(fileName).size() : 0;
    return saved && size > 0;
}

bool TAlbumTempFile::AppendTo(QIODevice& out) const
{
    return !fileName.isEmpty() && AppendFileBytes(out, fileName, size);
}

bool WritePlayerPackage(const QString& fileName, const std::function<bool(QIODevice&)>& body, PackageError& error)
{
    error = PackageError::None;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        error = PackageError::CannotOpenTarget;
        return false;
    }
    if (!body(out)) {
        out.cancelWriting();
        error = PackageError::WriteFailed;
        return false;
    }
    // QSaveFile remembers write errors, so commit fails even when body overlooked one, and the old
    // file then stays.
    if (!out.commit()) {
        error = PackageError::WriteFailed;
        return false;
    }
    // The package is a program: whoever may read it may run it.
    QFile::Permissions perms = QFile::permissions(fileName);
    // Execution follows reading for each class: rw-r----- becomes rwxr-x---.
    if (perms & QFileDevice::ReadOwner)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (perms & QFileDevice::ReadGroup)
        perms |= QFileDevice::ExeGroup;
    if (perms & QFileDevice::ReadOther)
        perms |= QFileDevice::ExeOther;
    QFile::setPermissions(fileName, perms);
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
    // A file of 4 GiB or more cannot pass, as its length does not fit the 32-bit value.
    if (file.size() < trailerSize || !file.seek(file.size() - 4) ||
        file.read(reinterpret_cast<char*>(&stored), 4) != 4 || stored != file.size())
        return PackageCheck::LengthWrong;
    // walk receives the file positioned at its end, after the trailer, so it has to seek for
    // itself.
    if (walk && !walk(file))
        return PackageCheck::LengthWrong;
    // The seek back to 0 is needed because the trailer read and walk moved the position. An empty
    // stub would match any package, so it counts as a difference.
    if (stub.isEmpty() || file.size() < stub.size() + trailerSize || !file.seek(0) || file.read(stub.size()) != stub)
        return PackageCheck::StubDiffers;
    return PackageCheck::Good;
}

bool ReportPackageCheck(PackageCheck check, const QString& failText, PackageError& error, QString& errorText)
{
    // A good check leaves error and errorText untouched.
    if (check == PackageCheck::Good)
        return true;
    error = PackageError::WriteFailed;
    if (check != PackageCheck::Missing)
        errorText = failText;
    return false;
}
