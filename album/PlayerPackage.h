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
class QImage;
class QWidget;
enum class TWriter;

// Why a package could not be written.
enum class PackageError {
    None,
    IconMissing,       // neither the chosen icon nor the default one exists
    IconUnusable,      // no 32 x 32 image in the icon, not even after normalising
    StubMissing,       // the stub or its data file is not beside the program
    CannotOpenTarget,  // the target cannot be written
    WriteFailed,       // anything else while writing: nothing was replaced
    CheckFailed,       // the written package failed its check: nothing was replaced
};

// What a package writer reports after each call: why it failed and the
// message the generator shows.
class TPackageOutcome {
public:
    PackageError Error = PackageError::None;
    QString ErrorText;

protected:
    void ClearError()
    {
        Error = PackageError::None;
        ErrorText.clear();
    }
    bool Fail(PackageError error, const QString& text)
    {
        Error = error;
        ErrorText = text;
        return false;
    }
    bool Fail(PackageError error, const char* text) { return Fail(error, QString::fromUtf8(text)); }
};

// Tells the user why a package was not made: a file that could not be written
// or checked as its writer's failure (the text names the file and the
// reason), any other failure as an error.
void ShowPackageFailure(QWidget* owner, TWriter writer, PackageError error, const QString& text);

struct TPlayerStubLayout {
    QString StubName;     // the player copied to the start of the package
    QString DataName;     // appended after the stub; empty: none
    QString Data256Name;  // appended instead for a 256-colour icon; empty: DataName always
    int TrailerValues;    // u32 values of the trailer, the last the file's length
    bool DataStartsWithZero = false;  // the check demands a 0 byte right after the stub
};

// The icon used when the chosen one is missing, below the program folder.
inline const QString DefaultIconName = QStringLiteral("Icon/default.ico");

// The icon to use: iconFile when it is a file, else the default icon below
// stubFolder; empty when neither exists.
QString ResolveIconFile(const QString& iconFile, const QString& stubFolder);

// The bytes of the icon file after its 32 x 32 image signature (an image header
// of size 40, width 32, height 64). False for a file under 60 bytes or one
// without the signature.
bool ExtractIconImage(const QByteArray& iconFile, QByteArray& image);
bool ExtractIconImage(const QString& iconFile, QByteArray& image);
// A 32 x 32, 32-bit icon file made from any picture Qt reads (icons included).
// False when the file cannot be read as a picture.
bool NormalizeIcon(const QString& iconFile, QByteArray& icoFile);
// An icon file of one 32 x 32 image with an alpha channel.
QByteArray MakeIconFile32(const QImage& image);
// The first image of the icon is a 32 x 32 image with 256 colours (its size in
// the icon directory is 2,216 bytes).
bool IsIcon256Color(const QString& iconFile);

// The stub, its data file and the icon image in memory. On failure error is
// IconUnusable or StubMissing.
bool MakePlayerHead(const TPlayerStubLayout& layout, const QString& stubFolder, const QString& iconFile,
                    QByteArray& head, PackageError& error);

// The album in memory (AlbumHeader, Photos) saved as its project file into a
// temporary file of ours, which goes when this does; the package copies it
// from there rather than holding a second copy of every photo in memory.
// Each photo is stored as PackagedPhoto gives it. AlbumFileName and
// AlbumModified are kept.
class TAlbumTempFile {
public:
    TAlbumTempFile() = default;
    ~TAlbumTempFile();
    TAlbumTempFile(const TAlbumTempFile&) = delete;
    TAlbumTempFile& operator=(const TAlbumTempFile&) = delete;

    // False when the album cannot be saved; ErrorText then names a photo that
    // cannot be stored, or is the album writer's message.
    bool Save(const QString& nearFile);
    // Appends the saved album; false when it cannot be copied whole.
    bool AppendTo(QIODevice& out) const;
    qint64 Size() const { return size; }
    QString ErrorText;

private:
    QString fileName;
    qint64 size = 0;
};

// Writes fileName through body into a new file beside the old one (created
// with the old file's permissions, or those of any new file), checks that file
// by name with verify when given, renames it over the old one only when body
// and verify both returned true, and makes it executable for whoever may read
// it. On failure the new file is gone and the old one untouched.
// False: error is CannotOpenTarget, WriteFailed or CheckFailed, and reason the
// system's reason when the file could not be made, written or put in place
// ("" when body or verify refused).
bool WritePlayerPackage(const QString& fileName, const std::function<bool(QIODevice&)>& body, PackageError& error,
                        QString& reason, const std::function<bool(const QString& writtenFile)>& verify = {});

enum class PackageCheck {
    Good,
    Missing,      // the package or the stub beside the program is missing
    LengthWrong,  // the trailer's length is not the file's, or the layout does not add up
    StubDiffers,  // the package does not start with the stub's bytes
};

// The two checks of every package (trailer length, then the stub's bytes and,
// when the layout says so, the 0 byte after them), with walk checking the
// layout between them when given.
PackageCheck CheckPlayerPackage(const QString& fileName, const TPlayerStubLayout& layout, const QString& stubFolder,
                                const std::function<bool(QIODevice&)>& walk = {});

// The two-value trailer that ends a game package, [data offset][file
// length]: false with errorText when the file is too short for it or the
// length is not the file's. end is where the data must stop.
bool ReadGameTrailer(QIODevice& device, qint64& offset, qint64& end, QString& errorText);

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
