/*
 * Sends a file to one of three decoders by its kind and gives callers one way to ask any of them
 * for frames. A successful Open leaves one of isQzv_, isLibrary_ and isGif_ set, and the reading
 * methods branch on these flags. A frame is cut and brought down in size first and gets its mask
 * or opacity last, in the caller's bitmap. LastFrame links one timed read to the next, so that a
 * read can answer that nothing new is due. Close and a failed Open both end in ReleaseSource,
 * which gives back the library slot before the library is unloaded.
 */
#include "media/VideoReader.h"

#include "album/ChosenPicture.h"
#include "imaging/DrawnPicture.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "videoreader/qzVRApi.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include <dlfcn.h>

QString TqzVideoReader::LibraryFolder;

namespace {

// Entry [a][b] = a x b / 255 to the nearest integer: the alpha products of
// mask and opacity as look-ups.
using ScaleTableType = std::array<std::array<std::uint8_t, 256>, 256>;

// The table is built on the first call and shared by all readers. Initialising a function's static
// is thread-safe in C++, so readers on several threads may call this.
const ScaleTableType& ScaleTable()
{
    static const ScaleTableType table = [] {
        ScaleTableType t{};
        // Adding 127 before the division rounds to the nearest: 1 x 127 gives 254 / 255 = 0, while
        // 1 x 128 gives 255 / 255 = 1. The largest product, 255 x 255, gives 255, so the result
        // fits a byte.
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[a][b] = static_cast<std::uint8_t>((a * b + 127) / 255);
        return t;
    }();
    return table;
}

// The comparison is exact, so ext has to arrive in lower case and with its dot.
bool IsLibraryExtension(const QString& ext)
{
    static const char* const list[] = {".mpg", ".mpeg", ".avi", ".flv", ".vob", ".wmv", ".asf",
                                       ".dat", ".3gp",  ".mp4", ".mov", ".f4v", ".mkv"};
    for (const char* e : list)
        if (ext == QLatin1String(e))
            return true;
    return false;
}

// Containers that only the second build reads.
bool IsSecondBuildExtension(const QString& ext)
{
    return ext == QLatin1String(".flv") || ext == QLatin1String(".mkv") || ext == QLatin1String(".f4v");
}

} // namespace

// One loaded video reader library with its eight entry points bound by name.
class TqzVideoLibrary {
public:
    ~TqzVideoLibrary() { Release(); }

    // Loads the file and binds the exports; false (and nothing held) when the
    // file does not load or lacks a required export.
    bool Load(const QString& path)
    {
        Release();
        // RTLD_NOW resolves the library's own symbols here, so a missing dependency fails the load
        // and not some later call. RTLD_LOCAL keeps the names of one build from being used to
        // resolve those of another.
        handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            return false;
        // Each export is looked up only after the one before it was found.
        const bool bound = Bind(AddVideoFile, "AddVideoFile") && Bind(GetFrameID, "GetFrameID")
                           && Bind(GetFrameByTime, "GetFrameByTime") && Bind(RemoveVideoFile, "RemoveVideoFile")
                           && Bind(GetFrameCount, "GetFrameCount") && Bind(GetTimeLength, "GetTimeLength");
        if (!bound) {
            Release();
            return false;
        }
        // The loop switch may be missing; the audio length may not.
        Bind(GetAudioTimeLength, "GetAudioTimeLength");
        Bind(MpgSetLoop, "MpgSetLoop");
        if (!GetAudioTimeLength) {
            Release();
            return false;
        }
        return true;
    }

    // The pointers lead into code that may be unmapped after dlclose, so they are cleared together
    // with the handle. With nothing loaded this does no harm, which lets Load, its failure paths
    // and the destructor call it freely.
    void Release()
    {
        if (handle_)
            dlclose(handle_); // a failure to unload changes nothing for us
        handle_ = nullptr;
        AddVideoFile = nullptr;
        GetFrameID = nullptr;
        GetFrameByTime = nullptr;
        RemoveVideoFile = nullptr;
        GetFrameCount = nullptr;
        GetTimeLength = nullptr;
        GetAudioTimeLength = nullptr;
        MpgSetLoop = nullptr;
    }

    TAddVideoFileFunc AddVideoFile = nullptr;
    TGetFrameIDFunc GetFrameID = nullptr;
    TGetFrameByTimeFunc GetFrameByTime = nullptr;
    TRemoveVideoFileFunc RemoveVideoFile = nullptr;
    TGetFrameCountFunc GetFrameCount = nullptr;
    TGetTimeLengthFunc GetTimeLength = nullptr;
    TGetAudioTimeLengthFunc GetAudioTimeLength = nullptr;
    TMpgSetLoopFunc MpgSetLoop = nullptr;

private:
    template <typename F>
    bool Bind(F& function, const char* name)
    {
        // A missing export leaves a null pointer behind. Load tests GetAudioTimeLength for that,
        // and SetLoop tests MpgSetLoop before calling it.
        function = reinterpret_cast<F>(dlsym(handle_, name));
        return function != nullptr;
    }

    void* handle_ = nullptr;
};

TqzVideoReader::TqzVideoReader()
    : FrameBitmap(10, 10, PixelFormat::pf24bit), Mask(10, 10, PixelFormat::pf8bit)
{
    // Builds the table now, so that the first masked frame does not have to wait for it.
    ScaleTable();
}

TqzVideoReader::~TqzVideoReader()
{
    Close();
}

// TimeLength, TotalFrames, LastFrame and VideoFileName keep their old values after this; Opened
// tells whether they still describe a source.
void TqzVideoReader::Close()
{
    if (Opened)
        ReleaseSource();
}

// Works on a half-opened source too. A failed Open calls this directly, because Opened is still
// false then and Close would do nothing.
void TqzVideoReader::ReleaseSource()
{
    if (isQzv_ && zipVideo_)
        zipVideo_->CloseVideo();
    zipVideo_.reset();
    // RemoveVideoFile has to run before Release, which unloads the code it lives in and clears the
    // pointer.
    if (isLibrary_ && library_) {
        // The slot is given back once only: it may serve another reader next.
        if (library_->RemoveVideoFile && libraryIndex_ >= 0)
            library_->RemoveVideoFile(libraryIndex_);
        libraryIndex_ = -1;
        library_->Release();
    }
    library_.reset();
    gifFrames_.Clear();
    gifDelays_.clear();
    gifTotalTime_ = 0;
    isQzv_ = isLibrary_ = isGif_ = false;
    Opened = false;
}

bool TqzVideoReader::Open(const QString& fileName)
{
    if (Opened)
        Close();
    TimeLength = 0;
    AudioTimeLength = 0;
    // An exception from a decoder, such as one for lack of memory, ends as a plain false, with
    // whatever was opened so far released. Opened and VideoFileName are set only after a success.
    try {
        // A GIF by what its bytes are, whatever its name says.
        const QString ext = FileKindExtension(fileName);
        bool ok = false;
        if (ext == QLatin1String(".qzv"))
            ok = OpenQzv(fileName);
        else if (IsLibraryExtension(ext))
            ok = OpenLibrary(fileName, ext);
        else if (ext == QLatin1String(".gif"))
            ok = OpenGif(fileName);
        if (!ok) {
            ReleaseSource();
            return false;
        }
    } catch (...) {
        ReleaseSource();
        return false;
    }
    Opened = true;
    VideoFileName = fileName;
    return true;
}

bool TqzVideoReader::OpenQzv(const QString& fileName)
{
    zipVideo_ = std::make_unique<TqzZipVideo>();
    // Set before the file is opened, so that ReleaseSource also calls CloseVideo when OpenVideo or
    // BuildIndex fails.
    isQzv_ = true;
    if (!zipVideo_->OpenVideo(fileName))
        return false;
    zipVideo_->BuildIndex();
    TotalFrames = zipVideo_->FrameCount;
    // 250 frames at 25 a second give 250 / 25 * 1000 = 10000 ms. The result is capped in 64 bits,
    // as a long video at a low rate could pass the range of int.
    TimeLength = static_cast<int>(
        std::min<std::int64_t>(DelphiRound(static_cast<long double>(TotalFrames) / zipVideo_->Fps * 1000), INT_MAX));
    AudioTimeLength = 0;
    LastFrame = -1;
    NewDecoderUsed = false;
    return true;
}

bool TqzVideoReader::OpenLibrary(const QString& fileName, const QString& ext)
{
    const QString dir = IncludeTrailingSlash(LibraryFolder.isEmpty() ? ProgramFolder() : LibraryFolder);
    // The first build must be there whichever build the file goes to.
    if (dir.isEmpty() || !QFileInfo(dir + QLatin1String(QZVR_LIBRARY_NAME)).isFile())
        return false;
    const QByteArray encodedName = QFile::encodeName(fileName);
    bool secondBuild = IsSecondBuildExtension(ext);
    library_ = std::make_unique<TqzVideoLibrary>();
    // Runs at most twice. An .mp4 goes to the first build and, if refused there, to the second; an
    // .mkv starts at the second, so a refusal ends the search at once. isLibrary_ stays false
    // until a build takes the file, which keeps ReleaseSource from giving back a slot that was not
    // received.
    for (;;) {
        const QString path = dir + QLatin1String(secondBuild ? QZVR1_LIBRARY_NAME : QZVR_LIBRARY_NAME);
        if (!library_->Load(path))
            return false;
        std::int32_t index = -1;
        // Success needs both a true result and a slot number of 0 or more; index starts at -1 so
        // that an untouched value counts as a refusal.
        if (library_->AddVideoFile(encodedName.constData(), &index) && index >= 0) {
            isLibrary_ = true;
            libraryIndex_ = index;
            TimeLength = library_->GetTimeLength(index);
            AudioTimeLength = library_->GetAudioTimeLength(index);
            TotalFrames = library_->GetFrameCount(index);
            LastFrame = -1;
            NewDecoderUsed = secondBuild;
            return true;
        }
        library_->Release();
        if (secondBuild)
            return false;
        secondBuild = true; // the first build refused the file: the second one tries
    }
}

bool TqzVideoReader::OpenGif(const QString& fileName)
{
    isGif_ = true;
    if (!gifFrames_.LoadFromFile(fileName))
        return false;
    gifDelays_ = gifFrames_.Delays;
    // Summed in 64 bits, and before a lone picture's delay is replaced by INT_MAX, so that
    // TimeLength comes from the delays in the file.
    gifTotalTime_ = 0;
    for (int d : gifDelays_)
        gifTotalTime_ += d;
    // A still picture shows at every time; its length stays its own delay.
    if (gifFrames_.FrameCount == 1)
        gifDelays_[0] = INT_MAX;
    TotalFrames = gifFrames_.FrameCount;
    TimeLength = static_cast<int>(std::min<qint64>(gifTotalTime_, INT_MAX));
    AudioTimeLength = 0;
    LastFrame = -1;
    NewDecoderUsed = false;
    return true;
}

bool TqzVideoReader::CopyLibraryFrame(const QzVRBitmap* frame, Bitmap& bmp)
{
    // The products are taken in 64 bits, so that large sizes cannot overflow before they are
    // compared. Stride may exceed the three bytes a pixel needs: a row of 10 pixels copies 30
    // bytes even if rows lie 32 apart. A smaller or negative stride is refused, since the copy
    // would read outside the row.
    if (!frame || !frame->Bits || frame->Width <= 0 || frame->Height <= 0
        || qint64(frame->Width) * frame->Height > JpegImage::MaxPixels || frame->Stride < qint64(frame->Width) * 3)
        return false;
    Bitmap picture(frame->Width, frame->Height, PixelFormat::pf24bit);
    if (picture.IsEmpty())
        return false;
    const size_t rowBytes = static_cast<size_t>(frame->Width) * 3;
    for (int y = 0; y < frame->Height; ++y)
        std::memcpy(picture.ScanLine(y), frame->Bits + static_cast<qint64>(y) * frame->Stride, rowBytes);
    bmp = picture;
    return true;
}

bool TqzVideoReader::FitFrame(Bitmap& bmp)
{
    // The size is noted before anything is cut. With CutFrameSide 2000 a frame of 4000 x 3000 is
    // stored here as 4000 x 3000, becomes its top-left 2000 x 2000, and that part is what
    // MaxFrameSide is then compared with.
    StoredFrameSize = QSize(bmp.Width(), bmp.Height());
    if (CutFrameSide > 0 && (bmp.Width() > CutFrameSide || bmp.Height() > CutFrameSide)) {
        Bitmap part = bmp.Copy(QRect(0, 0, CutFrameSide, CutFrameSide));
        if (part.IsEmpty())
            return false;
        bmp = part;
    }
    return MaxFrameSide <= 0 || FitDrawnSize(bmp, MaxFrameSide);
}

bool TqzVideoReader::GetFrame(int index, Bitmap& bmp)
{
    if (!Opened || index < 0)
        return false;
    try {
        bool ok = false;
        if (isQzv_ && zipVideo_) {
            // The limits are public fields a caller may change between frames, so they are handed
            // on at each read. The QZV decoder applies them itself, which is why FitFrame is not
            // called here, and StoredFrameSize has to be fetched from it afterwards.
            zipVideo_->MaxFrameSide = MaxFrameSide;
            zipVideo_->CutFrameSide = CutFrameSide;
            zipVideo_->CutFrameCover = CutFrameCover;
            ok = zipVideo_->GetFrame(index, bmp);
            StoredFrameSize = zipVideo_->StoredFrameSize;
            if (ok)
                LastFrame = index;
        } else if (isLibrary_ && library_) {
            QzVRBitmap* handle = nullptr;
            if (library_->GetFrameID(libraryIndex_, index, &handle)) {
                LastFrame = index;
                ok = CopyLibraryFrame(handle, bmp) && FitFrame(bmp);
            }
        } else if (isGif_ && gifFrames_.FrameCount > 0) {
            // A GIF wraps whatever SetLoop was told: index 7 of 5 frames gives frame 2.
            if (index >= gifFrames_.FrameCount)
                index %= gifFrames_.FrameCount;
            ok = gifFrames_.CopyFrame(index, bmp) && FitFrame(bmp);
            if (ok)
                LastFrame = index;
        }
        if (ok)
            ApplyAlpha(bmp);
        return ok;
    } catch (...) {
        return false;
    }
}

bool TqzVideoReader::GetFrameByTime(std::uint32_t timeMs, Bitmap& bmp)
{
    if (!Opened)
        return false;
    // Times before the start show the first frame.
    const std::uint32_t t = timeMs > StartTime ? timeMs - StartTime : 0;
    try {
        bool ok = false;
        if (isQzv_ && zipVideo_) {
            zipVideo_->MaxFrameSide = MaxFrameSide;
            zipVideo_->CutFrameSide = CutFrameSide;
            zipVideo_->CutFrameCover = CutFrameCover;
            ok = zipVideo_->GetFrameByTime(t, LastFrame, bmp);
            StoredFrameSize = zipVideo_->StoredFrameSize;
        } else if (isLibrary_ && library_) {
            QzVRBitmap* handle = nullptr;
            // LastFrame goes in through last, and what comes back is kept even when no frame is
            // due.
            std::int32_t last = LastFrame;
            const bool due = library_->GetFrameByTime(libraryIndex_, t, &last, &handle);
            LastFrame = last;
            ok = due && CopyLibraryFrame(handle, bmp) && FitFrame(bmp);
        } else if (isGif_ && !gifDelays_.empty()) {
            // With delays 100, 200 and 300 ms, a time of 650 wraps to 50 and gives frame 0. A time
            // of 300 leaves 200 after the first delay, which equals the second, so frame 1 is due.
            // The full 600 is not wrapped and gives frame 2.
            qint64 rest = t;
            if (gifTotalTime_ > 0 && rest > gifTotalTime_)
                rest %= gifTotalTime_;
            // A time on a boundary belongs to the earlier frame.
            int due = static_cast<int>(gifDelays_.size()) - 1;
            for (int i = 0; i < static_cast<int>(gifDelays_.size()); ++i) {
                if (gifDelays_[static_cast<size_t>(i)] >= rest) {
                    due = i;
                    break;
                }
                rest -= gifDelays_[static_cast<size_t>(i)];
            }
            if (due == LastFrame)
                return false;
            // Set before the frame is read, so a frame that cannot be read is not tried again
            // while it stays due.
            LastFrame = due;
            return GetFrame(due, bmp); // applies mask or opacity
        }
        if (ok)
            ApplyAlpha(bmp);
        return ok;
    } catch (...) {
        return false;
    }
}

// The setting goes to the open source and is not kept in the reader, so it has to be given again
// after Open. A GIF, or a library without MpgSetLoop, ignores it silently.
void TqzVideoReader::SetLoop(bool hold)
{
    if (isQzv_ && zipVideo_)
        zipVideo_->Hold = hold;
    else if (isLibrary_ && library_ && library_->MpgSetLoop)
        library_->MpgSetLoop(libraryIndex_, hold);
}

// The two are alternatives because ApplyMask already works Opacity in; running both would scale
// the alpha by it twice. With no mask and Opacity 255 the bitmap keeps its format.
void TqzVideoReader::ApplyAlpha(Bitmap& bmp)
{
    if (MaskEnabled)
        ApplyMask(bmp);
    else if (Opacity != 255)
        ApplyOpacity(bmp);
}

void TqzVideoReader::ApplyMask(Bitmap& bmp)
{
    if (Mask.IsEmpty() || bmp.IsEmpty())
        return;
    // Each mask byte is a grey level; a mask of another format is read as grey.
    Bitmap grey;
    const Bitmap* mask = &Mask;
    if (Mask.Format() != PixelFormat::pf8bit) {
        grey = Mask;
        ApplyGrayPalette(grey);
        mask = &grey;
    }
    // Noted before the conversion, after which the format no longer tells. A frame that came
    // without alpha counts as opaque, so the mask level is used as it is and the new alpha bytes
    // are not read.
    const bool hadAlpha = bmp.Format() == PixelFormat::pf32bit;
    if (!hadAlpha)
        bmp.SetPixelFormat(PixelFormat::pf32bit);
    const ScaleTableType& t = ScaleTable();
    const auto& opacityRow = t[Opacity];
    const int mw = mask->Width(), mh = mask->Height();
    for (int y = 0; y < bmp.Height(); ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        // The mask repeats in both directions: with a mask 10 pixels wide, column 23 of the frame
        // takes column 3.
        const std::uint8_t* m = mask->ScanLine(y % mh);
        for (int x = 0; x < bmp.Width(); ++x) {
            const std::uint8_t level = m[x % mw];
            std::uint8_t& alpha = p[x * 4 + 3];
            // Alpha 128 under level 128 becomes 64, and Opacity 128 then brings it to 32. At 255
            // the second look-up would change nothing and is skipped.
            if (Opacity == 255)
                alpha = hadAlpha ? t[alpha][level] : level;
            else
                alpha = hadAlpha ? opacityRow[t[alpha][level]] : opacityRow[level];
        }
    }
}

void TqzVideoReader::ApplyOpacity(Bitmap& bmp)
{
    if (bmp.IsEmpty())
        return;
    const bool hadAlpha = bmp.Format() == PixelFormat::pf32bit;
    if (!hadAlpha)
        bmp.SetPixelFormat(PixelFormat::pf32bit);
    // Only the fourth byte of a pixel changes, not its colours. At Opacity 128 an alpha of 200
    // becomes 100, while a pixel from a frame without alpha gets 128 itself.
    const auto& opacityRow = ScaleTable()[Opacity];
    for (int y = 0; y < bmp.Height(); ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x)
            p[x * 4 + 3] = hadAlpha ? opacityRow[p[x * 4 + 3]] : Opacity;
    }
}
