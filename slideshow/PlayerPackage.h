#pragma once
// The frame shared by every player package: a copy of a player stub from the
// program folder, optionally a stub data file, the chosen icon's image, the
// work's own data and a trailer of u32 values whose last one is the file's
// length. The packages differ only in the stub, the data file and the trailer's
// size, given here as data, and in what their writers put between head and
// trailer. No widgets here.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

// Why a package could not be written.
enum class PackageError {
    None,
    IconMissing,       // neither the chosen icon nor the default one exists
    IconUnusable,      // no 32 x 32 image in the icon, not even after normalising
    StubMissing,       // the stub or its data file is not beside the program
    CannotOpenTarget,  // the target cannot be written
    WriteFailed,       // anything else while writing: nothing was replaced
};

struct TPlayerStubLayout {
    QString StubName;     // the player copied to the start of the package
    QString DataName;     // appended after the stub; empty: none
    QString Data256Name;  // appended instead for a 256-colour icon; empty: DataName always
    int TrailerValues;    // u32 values of the trailer, the last the file's length
};

extern const TPlayerStubLayout SlideshowStubLayout;  // exe1.exe, ext1.dat / ext2.dat, 4 values
extern const TPlayerStubLayout BookStubLayout;       // exe2.exe, ext3.dat, 4 values
extern const TPlayerStubLayout JigsawStubLayout;     // exe4.exe, no data file, 2 values
extern const TPlayerStubLayout SpotStubLayout;       // exe3.exe, no data file, 2 values

// The icon used when the chosen one is missing, below the program folder.
inline const QString DefaultIconName = QStringLiteral("Icon/default.ico");

// The icon to use: iconFile when it is a file, else the default icon below
// stubFolder; empty when neither exists.
QString ResolveIconFile(const QString& iconFile, const QString& stubFolder);

// The stub, its data file and the icon image in memory. On failure error is
// IconUnusable or StubMissing.
bool MakePlayerHead(const TPlayerStubLayout& layout, const QString& stubFolder, const QString& iconFile,
                    QByteArray& head, PackageError& error);

// The album in memory (AlbumHeader, Photos) saved as its project file into a
// temporary file of ours, which goes when this does; the package copies it
// from there rather than holding a second copy of every photo in memory.
// AlbumFileName and AlbumModified are kept.
class TAlbumTempFile {
public:
    TAlbumTempFile() = default;
    ~TAlbumTempFile();
    TAlbumTempFile(const TAlbumTempFile&) = delete;
    TAlbumTempFile& operator=(const TAlbumTempFile&) = delete;

    bool Save(const QString& nearFile);
    // Appends the saved album; false when it cannot be copied whole.
    bool AppendTo(QIODevice& out) const;
    qint64 Size() const { return size; }

private:
    QString fileName;
    qint64 size = 0;
};

// Writes fileName through body beside the old file, renames it over only when
// body returned true, and makes it executable for whoever may read it.
// False: error is CannotOpenTarget or WriteFailed.
bool WritePlayerPackage(const QString& fileName, const std::function<bool(QIODevice&)>& body, PackageError& error);

enum class PackageCheck {
    Good,
    Missing,      // the package or the stub beside the program is missing
    LengthWrong,  // the trailer's length is not the file's, or the layout does not add up
    StubDiffers,  // the package does not start with the stub's bytes
};

// The two checks of every package (trailer length, then the stub's bytes),
// with walk checking the layout between them when given.
PackageCheck CheckPlayerPackage(const QString& fileName, const TPlayerStubLayout& layout, const QString& stubFolder,
                                const std::function<bool(QIODevice&)>& walk = {});

// A check's outcome as a game writer reports it: true when good; false with
// error WriteFailed, and errorText failText unless the file is missing (that
// fails silently).
bool ReportPackageCheck(PackageCheck check, const QString& failText, PackageError& error, QString& errorText);

// Little-endian helpers for the writers.
template <typename T>
QByteArray RecordBytes(const T& rec)
{
    return QByteArray(reinterpret_cast<const char*>(&rec), sizeof(T));
}
inline QByteArray U32Bytes(std::uint32_t value)
{
    return RecordBytes(value);
}
// The whole file; false when it cannot be read.
bool ReadWholeFile(const QString& fileName, QByteArray& bytes);
// Appends exactly size bytes of the file; false when the file is shorter,
// longer or unreadable, so the size recorded before it stays true.
bool AppendFileBytes(QIODevice& out, const QString& fileName, qint64 size);
