#pragma once
// Shared pieces of the video reader tests: the two libraries loaded by name from
// the test program's own folder (as the program loads them), test videos made
// with the ffmpeg program, and reference frames decoded by it.
#include "videoreader/qzVRApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// One loaded library with its eight exports bound by name.
struct TVrLibrary {
    std::string Name;       // "qzVR" or "qzVR1"
    void* Handle = nullptr;
    TAddVideoFileFunc AddVideoFile = nullptr;
    TGetFrameIDFunc GetFrameID = nullptr;
    TGetFrameByTimeFunc GetFrameByTime = nullptr;
    TRemoveVideoFileFunc RemoveVideoFile = nullptr;
    TGetFrameCountFunc GetFrameCount = nullptr;
    TGetTimeLengthFunc GetTimeLength = nullptr;
    TGetAudioTimeLengthFunc GetAudioTimeLength = nullptr;
    TMpgSetLoopFunc MpgSetLoop = nullptr;
    bool OwnConversion = false;   // qzVR: our own conversion code, compared with a tolerance
};

// The folder of the running test program.
std::string ProgramDir();
// Binds the exports of an already opened handle; false when one is missing.
bool BindVrLibrary(void* handle, TVrLibrary& lib);
// The library (loaded once for the process); fails the test when it cannot be loaded.
const TVrLibrary& VrLibrary(const std::string& name);
// Both libraries, qzVR first.
std::vector<const TVrLibrary*> BothVrLibraries();

// A video file in the folder of this process's test videos, made by running
// ffmpeg with the given arguments (the output path is appended) the first time
// it is asked for. Empty when ffmpeg failed.
QString MakeVideo(const QString& fileName, const QStringList& ffmpegArgs);
// The ffmpeg arguments of a test-pattern video of the given size, rate and
// length, with a sine tone of the given length (0: no audio).
QStringList PatternArgs(int width, int height, int rate, double seconds, double audioSeconds);

// Every frame of a video's first video stream as decoded by the ffmpeg program,
// 24-bit BGR, rows packed.
struct TReference {
    int Width = 0;
    int Height = 0;
    std::vector<QByteArray> Frames;
};
// nearestChroma: converted the way qzVR converts (each pixel takes the chroma
// sample that covers it, exact rounding) rather than with ffmpeg's default
// scaler, which is what qzVR1 uses.
const TReference& ReferenceFrames(const QString& videoPath, bool nearestChroma);
// The reference a library's frames are held against.
const TReference& ReferenceFor(const TVrLibrary& lib, const QString& videoPath);

// How far a slot frame lies from a reference frame.
struct TFrameDiff {
    int Max = 0;
    double Mean = 0;
};
TFrameDiff CompareFrame(const QzVRBitmap& bmp, const QByteArray& reference, int width, int height);
// Within rounding of the reference.
bool FrameMatches(const TFrameDiff& diff);

// Copies a frame's pixels (rows packed) out of the slot's bitmap.
QByteArray CopyFrame(const QzVRBitmap& bmp);

// Opens a file in a slot and removes it again when it goes out of scope.
class TVrSlot {
public:
    TVrSlot(const TVrLibrary& lib, const QString& path);
    ~TVrSlot();
    TVrSlot(const TVrSlot&) = delete;
    TVrSlot& operator=(const TVrSlot&) = delete;
    bool Opened() const { return Ok; }
    std::int32_t Index() const { return Slot; }
    // GetFrameID; the handle in *bmp.
    bool Frame(std::int32_t frameNo, QzVRBitmap** bmp) const;

private:
    const TVrLibrary& Lib;
    std::int32_t Slot = -1;
    bool Ok = false;
};

// A test name made from a fixture file name ("ffv1_yuv420p.mkv" gives
// "ffv1_yuv420p_mkv"), for tests with one case a file.
std::string TestNameOfFile(const char* file);
