/*
 * Gives the video reader tests their libraries, their input videos and the frames to expect. A
 * test opens a file through TVrSlot, fetches frames from the library under test and holds them
 * with CompareFrame against frames that the ffmpeg program decoded from the same file. Loaded
 * libraries, made videos and reference frames are each cached for the life of the process behind a
 * mutex of their own, so returned references stay valid. Failures are mostly recorded with EXPECT,
 * which lets the helper return an unbound library, an empty path or an empty reference to its
 * caller.
 */
#include "tests/videoreader/VrTestSupport.h"

#include <cctype>

#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

std::string ProgramDir()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // readlink adds no terminating zero, so the string is built from the returned length.
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

bool BindVrLibrary(void* handle, TVrLibrary& lib)
{
    auto bind = [handle](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        return fn != nullptr;
    };
    lib.Handle = handle;
    // The chain stops at the first missing export, whose pointer becomes null; the pointers after
    // it keep the values they had.
    return bind(lib.AddVideoFile, "AddVideoFile") && bind(lib.GetFrameID, "GetFrameID")
           && bind(lib.GetFrameByTime, "GetFrameByTime") && bind(lib.RemoveVideoFile, "RemoveVideoFile")
           && bind(lib.GetFrameCount, "GetFrameCount") && bind(lib.GetTimeLength, "GetTimeLength")
           && bind(lib.GetAudioTimeLength, "GetAudioTimeLength") && bind(lib.MpgSetLoop, "MpgSetLoop");
}

const TVrLibrary& VrLibrary(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TVrLibrary>> loaded;
    std::lock_guard<std::mutex> guard(lock);
    auto& entry = loaded[name];
    // An entry stays in the map even when loading failed, so a later call returns the same unbound
    // library without reporting again.
    if (!entry) {
        entry = std::make_unique<TVrLibrary>();
        entry->Name = name;
        entry->OwnConversion = name == "qzVR";
        const std::string path = ProgramDir() + "/" + (name == "qzVR" ? QZVR_LIBRARY_NAME : QZVR1_LIBRARY_NAME);
        // RTLD_LOCAL keeps the exports, which have the same names in both libraries, out of the
        // global symbol scope; RTLD_NOW makes unresolved functions fail here rather than at a
        // later call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << path << ": " << dlerror();
        if (handle) {
            EXPECT_TRUE(BindVrLibrary(handle, *entry)) << path;
        }
    }
    return *entry;
}

std::vector<const TVrLibrary*> BothVrLibraries()
{
    return {&VrLibrary("qzVR"), &VrLibrary("qzVR1")};
}

namespace {

QString VideoDir()
{
    static const QString dir = MakeTestDir("videos");
    return dir;
}

} // namespace

QString MakeVideo(const QString& fileName, const QStringList& ffmpegArgs)
{
    static std::mutex lock;
    static std::map<QString, QString> made;
    // Held while ffmpeg runs, so two callers cannot write the same file at once. Only the file
    // name is the key: other arguments under a used name return the first video.
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(fileName);
    if (it != made.end())
        return it->second;
    const QString path = VideoDir() + "/" + fileName;
    QStringList args{"-hide_banner", "-v", "error", "-nostdin", "-y"};
    args << ffmpegArgs << path;
    QByteArray out;
    const int rc = RunProgram("ffmpeg", args, &out, 120000);
    EXPECT_EQ(rc, 0) << "ffmpeg " << args.join(' ').toStdString() << "\n" << out.toStdString();
    const QString result = rc == 0 && QFileInfo(path).size() > 0 ? path : QString();
    // A failure is remembered as an empty path, so ffmpeg is not run again for that name.
    made[fileName] = result;
    return result;
}

QStringList PatternArgs(int width, int height, int rate, double seconds, double audioSeconds)
{
    QStringList args{"-f", "lavfi", "-i",
                     QString("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds)};
    if (audioSeconds > 0)
        args << "-f" << "lavfi" << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(audioSeconds);
    return args;
}

const TReference& ReferenceFrames(const QString& videoPath, bool nearestChroma)
{
    static std::mutex lock;
    static std::map<std::pair<QString, bool>, std::unique_ptr<TReference>> refs;
    std::lock_guard<std::mutex> guard(lock);
    // The flag is part of the key because one video can have two references, one for each chroma
    // conversion.
    auto& ref = refs[{videoPath, nearestChroma}];
    if (ref)
        return *ref;
    ref = std::make_unique<TReference>();
    QByteArray probe;
    RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                           "-of", "csv=p=0", videoPath},
               &probe);
    const QList<QByteArray> wh = probe.trimmed().split(',');
    // When ffprobe gives fewer than two fields the size stays 0 x 0, no frames are cut below, and
    // the final check reports it.
    if (wh.size() >= 2) {
        ref->Width = wh[0].toInt();
        ref->Height = wh[1].toInt();
    }
    const QString raw = videoPath + (nearestChroma ? ".nearest.bgr" : ".bgr");
    // Passthrough stops ffmpeg from repeating or dropping frames to even out the rate, which would
    // shift the indices in Frames.
    QStringList args{"-hide_banner", "-v", "error", "-nostdin", "-y", "-i", videoPath, "-map", "0:v:0",
                     "-vsync", "passthrough"};
    if (nearestChroma)
        args << "-sws_flags" << "neighbor+accurate_rnd+full_chroma_int";
    args << "-f" << "rawvideo" << "-pix_fmt" << "bgr24" << raw;
    QByteArray out;
    const int rc = RunProgram("ffmpeg", args, &out, 120000);
    EXPECT_EQ(rc, 0) << out.toStdString();
    const QByteArray all = ReadTestFile(raw);
    const qsizetype frameBytes = qsizetype(ref->Width) * ref->Height * 3;
    // A frame size of 0 would keep the loop from advancing. For 320 x 240 a frame is 230400 bytes,
    // and an incomplete one at the end is dropped.
    if (frameBytes > 0)
        for (qsizetype at = 0; at + frameBytes <= all.size(); at += frameBytes)
            ref->Frames.push_back(all.mid(at, frameBytes));
    EXPECT_FALSE(ref->Frames.empty()) << videoPath.toStdString();
    return *ref;
}

const TReference& ReferenceFor(const TVrLibrary& lib, const QString& videoPath)
{
    return ReferenceFrames(videoPath, lib.OwnConversion);
}

TFrameDiff CompareFrame(const QzVRBitmap& bmp, const QByteArray& reference, int width, int height)
{
    TFrameDiff d;
    if (bmp.Width != width || bmp.Height != height || reference.size() != qsizetype(width) * height * 3) {
        // Bytes differ by 255 at most, so 256 marks a size mismatch that FrameMatches can never
        // accept.
        d.Max = 256;
        d.Mean = 256;
        return d;
    }
    long long sum = 0;
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are Stride bytes apart, while the reference rows follow each other without
        // padding.
        const std::uint8_t* row = bmp.Bits + static_cast<std::ptrdiff_t>(y) * bmp.Stride;
        const auto* ref = reinterpret_cast<const std::uint8_t*>(reference.constData()) + std::ptrdiff_t(y) * width * 3;
        for (int i = 0; i < width * 3; ++i) {
            const int diff = std::abs(int(row[i]) - int(ref[i]));
            sum += diff;
            if (diff > d.Max)
                d.Max = diff;
        }
    }
    d.Mean = double(sum) / (double(width) * height * 3);
    return d;
}

bool FrameMatches(const TFrameDiff& diff)
{
    // Both limits count: a frame with every byte off by 1 has a Max of 1 but a Mean of 1, and
    // fails.
    return diff.Max <= 2 && diff.Mean <= 0.25;
}

QByteArray CopyFrame(const QzVRBitmap& bmp)
{
    QByteArray out;
    for (int y = 0; y < bmp.Height; ++y)
        out.append(reinterpret_cast<const char*>(bmp.Bits + static_cast<std::ptrdiff_t>(y) * bmp.Stride), bmp.Width * 3);
    return out;
}

TVrSlot::TVrSlot(const TVrLibrary& lib, const QString& path) : Lib(lib)
{
    // With an unbound library Ok stays false. Check Opened before calling Frame, which uses its
    // function pointer without a test.
    if (lib.AddVideoFile)
        Ok = lib.AddVideoFile(QFile::encodeName(path).constData(), &Slot);
}

TVrSlot::~TVrSlot()
{
    if (Ok)
        Lib.RemoveVideoFile(Slot);
}

bool TVrSlot::Frame(std::int32_t frameNo, QzVRBitmap** bmp) const
{
    return Lib.GetFrameID(Slot, frameNo, bmp);
}

std::string TestNameOfFile(const char* file)
{
    std::string name = file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}
