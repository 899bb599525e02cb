/*
 * Builds an enhanced package from the player stub, an icon and an album data file, and reads the
 * result back before accepting it. MakeExe is the main path: it checks its inputs, lets MakeExeIco
 * assemble the player head in memory, then gives WritePlayerPackage two callbacks, one that writes
 * head, data and trailer and one that runs CheckExe. CheckExe reaches the album data through
 * TDeviceByteSource. The package methods share Error and ErrorText and clear them on entry, so a
 * caller must read them before the next call.
 */
#include "enhanced/EnhancedPackage.h"

#include "album/Settings.h"
#include "platform/BesideFile.h"
#include "platform/Folders.h"
#include "platform/WriteFailure.h"

#include <QDate>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <limits>

// Both MakePlayerHead and CheckPlayerPackage receive this layout, so a package is verified against
// the same description it was built from.
const TPlayerStubLayout EnhancedStubLayout{QStringLiteral("exe5.exe"), QStringLiteral("ext4.dat"), QString(), 2, true};

const char* const EnhancedStubMissingText = "Required file not found!";
const char* const EnhancedIconMissingText = "Please set the correct icon file location!";
const char* const EnhancedResetIconText = "Resetting an icon file, please!";
const char* const EnhancedIcoStubMissingText = "Not found required documents!";
const char* const EnhancedCopyDataErrorText = "Copy the album data error:";
const char* const EnhancedCheckLengthText =
    "An error occurred generating album files!\n\nYou can wait a few seconds later,try again.";
const char* const EnhancedCheckStubText = "An error occurred generating album files!";

QString EnhancedIconUnusableText(const QString& iconFile)
{
    return QStringLiteral("\"Quorvel Zeviz Udova Vavud\" can not use the Icon file ") + iconFile +
           QStringLiteral(", please re-select the icon file.");
}

QString EnhancedCannotOpenText(const QString& fileName)
{
    return QStringLiteral("Open file") + fileName +
           QStringLiteral("Failed! Other software may file being in use, you can try re-generate. ");
}

QString GetOkFileName([[maybe_unused]] const QString& title)
{
    // The numbers go in unpadded: 5 March 2024 gives "2024_3_5_Untitled".
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1_%2_%3_Untitled").arg(today.year()).arg(today.month()).arg(today.day());
}

void DelTempfiles()
{
    QString folder;
    // Without a temporary folder there is nothing to look for, and no file is registered.
    if (!GetTempFolder(folder))
        return;
    folder = IncludeTrailingSlash(folder);
    static const char* const TempExts[] = {".jpg", ".bmp", ".gif", ".mp3", ".wma", ".wav", ".bmpex"};
    QStringList names;
    // Only candidate names are built here, without looking at the disk: 301 numbers with 8 names
    // each, 2408 in all.
    for (int n = 0; n <= 300; ++n) {
        names.append(folder + QStringLiteral("~qztmp%1.texdat").arg(n));
        for (const char* ext : TempExts)
            names.append(folder + QStringLiteral("~tmp%1").arg(n) + QLatin1String(ext));
    }
    // Our files were listed as they were made, and only those still listed
    // are handed over: a file of these names that another running copy or
    // another program made in the shared folder stays, and so does one of
    // ours that a saved template still names (taken off the list).
    for (const QString& name : OwnTempFiles(names))
        RegisterTempFile(name);
}

TDeviceByteSource::TDeviceByteSource(QIODevice& device) : device(device) {}

std::uint64_t TDeviceByteSource::Length() const
{
    // A negative size must not reach the cast, where it would become a huge unsigned length.
    const qint64 size = device.size();
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool TDeviceByteSource::ReadAt(std::uint64_t offset, void* dest, std::size_t count)
{
    // Qt offsets and counts are signed 64-bit, so larger values are refused before the casts below
    // could change them.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ||
        count > static_cast<std::size_t>(std::numeric_limits<qint64>::max()))
        return false;
    // Each read seeks first and so does not depend on where the last one ended. A short read
    // counts as failure, as the caller expects all count bytes.
    return device.seek(static_cast<qint64>(offset)) &&
           device.read(static_cast<char*>(dest), static_cast<qint64>(count)) == static_cast<qint64>(count);
}

TEnhancedExePackage::TEnhancedExePackage() : StubFolder(ProgramFolder()) {}

bool TEnhancedExePackage::MakeExeIco(const QString& iconFile, QByteArray& head)
{
    ClearError();
    PackageError error = PackageError::None;
    if (MakePlayerHead(EnhancedStubLayout, StubFolder, iconFile, head, error))
        return true;
    // Only an unusable icon is named to the user; every other error of MakePlayerHead gets the
    // general text about missing documents.
    return Fail(error, error == PackageError::IconUnusable ? EnhancedIconUnusableText(iconFile)
                                                           : QString::fromUtf8(EnhancedIcoStubMissingText));
}

bool TEnhancedExePackage::MakeExe(const QString& fileName, const QString& iconFile, const QString& albumDataFile)
{
    ClearError();
    // The album data file was written for this package alone.
    struct RemoveWhenDone {
        QString Name;
        ~RemoveWhenDone()
        {
            // Runs on every return from MakeExe, including the early ones for a missing stub or
            // icon, so a retry needs a newly written album data file.
            if (!Name.isEmpty())
                DeleteTempFile(Name);
        }
    } albumData{albumDataFile};

    // Tested ahead of the icon and the head so that a missing stub is reported with its own text,
    // not the one MakeExeIco would give.
    if (!QFileInfo(IncludeTrailingSlash(StubFolder) + EnhancedStubLayout.StubName).isFile())
        return Fail(PackageError::StubMissing, QString::fromUtf8(EnhancedStubMissingText));
    const QString icon = ResolveIconFile(iconFile, StubFolder);
    if (icon.isEmpty())
        return Fail(PackageError::IconMissing, QString::fromUtf8(EnhancedIconMissingText));
    QByteArray head;
    // MakeExeIco has already set Error and ErrorText, so they are passed on untouched.
    if (!MakeExeIco(icon, head))
        return false;

    const QFileInfo data(albumDataFile);
    // A missing file becomes -1 and fails the header size test below, which compares signed values
    // for that reason.
    const qint64 dataSize = data.isFile() ? data.size() : -1;
    const QString copyError = QString::fromUtf8(EnhancedCopyDataErrorText);
    if (dataSize < static_cast<qint64>(albumdata::HeaderSize))
        return Fail(PackageError::WriteFailed, copyError + QStringLiteral("the album data file is missing or incomplete"));
    // Both trailer values are u32: the whole package must stay below 4 GiB.
    const qint64 length = head.size() + dataSize + static_cast<qint64>(albumdata::TrailerSize);
    // The sum is 64-bit and is tested before body narrows it to 32 bits. A head of 1,000,000 bytes
    // with 5,000,000 of data gives an offset of 1,000,000 and a length of 6,000,008.
    if (length > static_cast<qint64>(std::numeric_limits<std::uint32_t>::max()))
        return Fail(PackageError::WriteFailed, copyError + QStringLiteral("the album is too large for a package (4 GiB)"));

    // Filled by body while WritePlayerPackage runs and read after it returns, when no system
    // reason was given.
    QString reason;
    // Prefers the file's own error string and falls back to the given text when the device has
    // none. Returning false lets body report and stop in one statement.
    auto writeFailed = [&reason](QIODevice& out, const QString& what) {
        const auto* file = qobject_cast<QFileDevice*>(&out);
        reason = file && file->error() != QFileDevice::NoError ? file->errorString() : what;
        return false;
    };
    // The order of the writes is the file format: the trailer's offset is right only if the album
    // data directly follows the head.
    auto body = [&](QIODevice& out) {
        if (out.write(head) != head.size())
            return writeFailed(out, QStringLiteral("the player could not be written"));
        if (!AppendFileBytes(out, albumDataFile, dataSize))
            return writeFailed(out, QStringLiteral("the album data file could not be read"));
        albumdata::Trailer trailer;
        trailer.HeaderOffset = static_cast<std::uint32_t>(head.size());
        trailer.FileLength = static_cast<std::uint32_t>(length);
        // The position must equal the length stored in the trailer, which also catches a head or
        // data part of unexpected size.
        if (out.write(RecordBytes(trailer)) != static_cast<qint64>(sizeof trailer) || out.pos() != length)
            return writeFailed(out, QStringLiteral("the trailer could not be written"));
        return true;
    };
    // CheckExe runs on this same object, so its ErrorText is still there for the CheckFailed case
    // below.
    auto verify = [this](const QString& written) { return CheckExe(written); };

    PackageError error = PackageError::None;
    QString systemReason;
    if (WritePlayerPackage(fileName, body, error, systemReason, verify))
        return true;
    switch (error) {
    case PackageError::CannotOpenTarget:
        return Fail(error, WriteFailureText(EnhancedCannotOpenText(fileName), fileName, systemReason));
    case PackageError::CheckFailed:
        // CheckExe has set the text; a package that vanished gets the first one.
        if (ErrorText.isEmpty())
            ErrorText = QString::fromUtf8(EnhancedCheckLengthText);
        // Set directly, since going through Fail would need a text and replace the one CheckExe
        // chose.
        Error = error;
        return false;
    default:
        if (!systemReason.isEmpty())
            return Fail(error, WriteFailureText(copyError, fileName, systemReason));
        return Fail(error, WriteFailureText(copyError + (reason.isEmpty() ? QStringLiteral("the package could not be completed")
                                                                          : reason),
                                            fileName, QString()));
    }
}

bool TEnhancedExePackage::CanMake(const QString& fileName)
{
    ClearError();
    // A link keeps pointing at the package it named: the place is its target's.
    const QFileInfo info(fileName);
    const TBesideFile probe(info.isSymLink() ? info.symLinkTarget() : fileName);
    // An empty name means the probe file could not be created.
    if (!probe.FileName().isEmpty())
        return true;
    return Fail(PackageError::CannotOpenTarget,
                WriteFailureText(EnhancedCannotOpenText(fileName), fileName, probe.ErrorText));
}

bool TEnhancedExePackage::CheckExe(const QString& fileName)
{
    ClearError();
    const QString folder = IncludeTrailingSlash(StubFolder);
    const QFileInfo stub(folder + EnhancedStubLayout.StubName);
    if (!QFileInfo(fileName).isFile() || !stub.isFile()) {
        // ErrorText stays empty here, which MakeExe recognises and fills with the length message.
        Error = PackageError::CheckFailed;
        return false;
    }
    // The album data cannot start before the stub and the player data end.
    const std::uint64_t firstDataByte = static_cast<std::uint64_t>(stub.size()) +
                                        static_cast<std::uint64_t>(std::max<qint64>(1, QFileInfo(folder + EnhancedStubLayout.DataName).size()));
    // Only success matters, so the location found is dropped. The lower bound counts at least one
    // byte after the stub: a 900,000-byte stub with no "ext4.dat" gives 900,001.
    const auto walk = [firstDataByte](QIODevice& file) {
        TDeviceByteSource source(file);
        albumdata::BoundedReader reader(source);
        albumdata::Location where;
        return albumdata::LocateAlbumData(reader, where, firstDataByte);
    };
    // A differing stub has its own text; results not listed here, such as a failed walk, share the
    // length message.
    switch (CheckPlayerPackage(fileName, EnhancedStubLayout, StubFolder, walk)) {
    case PackageCheck::Good:
        return true;
    case PackageCheck::Missing:
        Error = PackageError::CheckFailed;
        return false;
    case PackageCheck::StubDiffers:
        return Fail(PackageError::CheckFailed, QString::fromUtf8(EnhancedCheckStubText));
    default:
        return Fail(PackageError::CheckFailed, QString::fromUtf8(EnhancedCheckLengthText));
    }
}
