#pragma once
// The enhanced EXE and screensaver package: a copy of the player "exe5.exe",
// its data file "ext4.dat" (first byte 0), the chosen icon's image, the album
// data file and an 8-byte trailer:
//
//   stub | ext4.dat | icon image | album data        <- album data offset
//   trailer: u32 album data offset, u32 file length (these 8 bytes included)
//
// A ".scr" screensaver is the same file. No widgets here: the generate page
// prepares the album data file (and any video it converts first) and shows the
// texts this reports.
#include "album/PlayerPackage.h"
#include "enhanced/AlbumDataReader.h"

#include <QString>

class QIODevice;

// exe5.exe, ext4.dat, 2 values; the byte after the stub must be 0.
extern const TPlayerStubLayout EnhancedStubLayout;

// The texts are the messages the generate page shows.
extern const char* const EnhancedStubMissingText;     // "Required file not found!"
extern const char* const EnhancedIconMissingText;     // "Please set the correct icon file location!"
extern const char* const EnhancedResetIconText;       // "Resetting an icon file, please!"
extern const char* const EnhancedIcoStubMissingText;  // "Not found required documents!"
extern const char* const EnhancedCopyDataErrorText;   // "Copy the album data error:" + the reason
extern const char* const EnhancedCheckLengthText;     // the first verification message
extern const char* const EnhancedCheckStubText;       // "An error occurred generating album files!"
// The icon message: the application title, the icon file, "please re-select".
QString EnhancedIconUnusableText(const QString& iconFile);
// "Open file" + file name + "Failed! ..."
QString EnhancedCannotOpenText(const QString& fileName);

// The proposed name of a new package: today's date as "YYYY_M_D" (no leading
// zeros) + "_Untitled". The album's title is not used.
QString GetOkFileName(const QString& title);

// Hands the temporary files a generation leaves ("~qztmp<n>.texdat" and
// "~tmp<n>" with a picture or sound extension, n = 0..300, in the temporary
// folder) to the list of files deleted when the main window closes: those of
// ours only (OwnTempFiles), never another program's of the same name.
void DelTempfiles();

// A Qt device as a byte source of the album data reader.
class TDeviceByteSource : public albumdata::ByteSource {
public:
    explicit TDeviceByteSource(QIODevice& device);
    std::uint64_t Length() const override;
    bool ReadAt(std::uint64_t offset, void* dest, std::size_t count) override;

private:
    QIODevice& device;
};

// Writes and verifies enhanced packages.
class TEnhancedExePackage : public TPackageOutcome {
public:
    // Where "exe5.exe", "ext4.dat" and the default icon are looked for; the
    // program folder unless a caller sets another.
    QString StubFolder;

    TEnhancedExePackage();

    // Writes the package fileName from the album data file albumDataFile (a
    // temporary file written for this package, which is deleted whatever
    // happens) and the icon iconFile (the default icon when it does not
    // exist). The package is written beside fileName and replaces an older one
    // only after it passes CheckExe, so a failure keeps the older package.
    // On failure Error and ErrorText say why; IconUnusable and StubMissing are
    // followed on the page by EnhancedResetIconText.
    bool MakeExe(const QString& fileName, const QString& iconFile, const QString& albumDataFile);

    // The stub, "ext4.dat" and the icon image, in memory.
    bool MakeExeIco(const QString& iconFile, QByteArray& head);

    // Verifies a written package: its trailer's length, the album header at
    // the trailer's offset, the stub's bytes and the 0 byte after them. False
    // without a text when the package or the stub is missing.
    bool CheckExe(const QString& fileName);

    // Whether a package can be made beside fileName (a file of ours is made
    // there and taken back at once): asked before any long work, so that a
    // folder that takes no file is named first. False with the Error and the
    // ErrorText MakeExe would give.
    bool CanMake(const QString& fileName);
};
