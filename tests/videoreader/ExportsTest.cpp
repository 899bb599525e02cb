// The exports themselves: bad files and arguments, slot numbers, frames by
// time, holding the last frame, several threads, unloading.
#include "tests/videoreader/VrTestSupport.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {

// 25 frames at 25 per second with a second of sound: 24 frames to the caller.
QString ShortVideo()
{
    // The codec is mpeg4, not H.264, because qzVR leaves H.264 files to qzVR1 and these tests need
    // a file that both libraries open.
    return MakeVideo("short.mp4", PatternArgs(160, 120, 25, 1, 1)
                                      + QStringList{"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// Here frame is the picture expected in the bitmap, which need not be the number asked for: after
// a request for 500 in a 24-frame file the callers pass 500 % 24 = 20. A failed ASSERT leaves only
// this helper, so the calling test runs on.
void ExpectBitmapIs(const QzVRBitmap* bmp, const TReference& ref, int frame)
{
    ASSERT_NE(bmp, nullptr);
    const TFrameDiff d = CompareFrame(*bmp, ref.Frames.at(size_t(frame)), ref.Width, ref.Height);
    EXPECT_TRUE(FrameMatches(d)) << "expected frame " << frame << ", max " << d.Max;
}

} // namespace

TEST(VideoExports, BadFilesAreRefused)
{
    const QString dir = MakeTestDir("bad");
    const QByteArray video = ReadTestFile(ShortVideo());
    ASSERT_FALSE(video.isEmpty());
    ASSERT_TRUE(WriteTestFile(dir + "/empty.mp4", {}));
    ASSERT_TRUE(WriteTestFile(dir + "/head.mp4", video.left(100)));
    // The same text goes under a video and a text extension, so a refusal can't hang on the file
    // name alone.
    ASSERT_TRUE(WriteTestFile(dir + "/notes.mp4", "Hello.\r\nThis is no video at all.\r\n"));
    ASSERT_TRUE(WriteTestFile(dir + "/notes.txt", "Hello.\r\nThis is no video at all.\r\n"));
    // A readable media file with no video stream, and next to it a single still picture: both must
    // be refused although FFmpeg can make sense of them.
    const QString sound = MakeVideo("sound.wav", {"-f", "lavfi", "-i", "sine=duration=1"});
    const QString picture = MakeVideo("picture.png", {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"});
    // The null QString at the end arrives as an empty C string, not as a null pointer; that case
    // has its own call after the loop.
    const QString names[] = {dir + "/missing.mp4", dir + "/empty.mp4", dir + "/head.mp4", dir + "/notes.mp4",
                             dir + "/notes.txt",   sound,              picture,            dir,
                             QString()};
    for (const TVrLibrary* lib : BothVrLibraries()) {
        for (const QString& name : names) {
            SCOPED_TRACE(lib->Name + " " + name.toStdString());
            // A marker value: a refused file must leave the caller's index as it was, not set it
            // to 0 or -1.
            std::int32_t index = 12345;
            EXPECT_FALSE(lib->AddVideoFile(QFile::encodeName(name).constData(), &index));
            EXPECT_EQ(index, 12345);
        }
        std::int32_t index = 12345;
        EXPECT_FALSE(lib->AddVideoFile(nullptr, &index));
        // The file is a good one, so only the missing index pointer can be the cause of the
        // refusal.
        EXPECT_FALSE(lib->AddVideoFile(QFile::encodeName(ShortVideo()).constData(), nullptr));
        EXPECT_EQ(index, 12345);
    }
}

// The file name is a file name, never an FFmpeg address: a local file whose
// name starts like a protocol opens as that file, and "pipe:0" reads nothing.
TEST(VideoExports, NamesAreLocalFiles)
{
    const QString dir = MakeTestDir("names");
    ASSERT_TRUE(QFile::copy(ShortVideo(), dir + "/pipe:clip.mp4"));
    const QString oldDir = QDir::currentPath();
    // The name must begin with "pipe:", which a full path would not, so the test works with a
    // relative name from inside the directory. The current directory belongs to the whole process
    // and is put back at the end; the checks in the loop are EXPECTs so that this line is reached.
    ASSERT_TRUE(QDir::setCurrent(dir));
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        const TReference& ref = ReferenceFor(*lib, ShortVideo());
        {
            TVrSlot slot(*lib, "pipe:clip.mp4");
            EXPECT_TRUE(slot.Opened());
            QzVRBitmap* bmp = nullptr;
            if (slot.Opened()) {
                EXPECT_TRUE(slot.Frame(2, &bmp));
                ExpectBitmapIs(bmp, ref, 2);
            }
        }
        std::int32_t index = -1;
        // No file of this name is in the directory. Taken as an FFmpeg address it would mean
        // standard input.
        EXPECT_FALSE(lib->AddVideoFile("pipe:0", &index));
    }
    QDir::setCurrent(oldDir);
}

TEST(VideoExports, SlotsAreReused)
{
    const QString path = ShortVideo();
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        const QByteArray name = QFile::encodeName(path);
        // Every earlier test gave its slots back, so the first free slot is 0.
        std::int32_t a = -1, b = -1, c = -1, d = -1;
        ASSERT_TRUE(lib->AddVideoFile(name.constData(), &a));
        ASSERT_TRUE(lib->AddVideoFile(name.constData(), &b));
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        // With slot 0 freed and slot 1 still in use, the next two openings must get 0 and then 2:
        // the lowest free number first, then the one past the used ones.
        lib->RemoveVideoFile(a);
        EXPECT_EQ(lib->GetFrameCount(a), 0) << "removed slot";
        QzVRBitmap* bmp = nullptr;
        EXPECT_FALSE(lib->GetFrameID(a, 0, &bmp));
        ASSERT_TRUE(lib->AddVideoFile(name.constData(), &c));
        EXPECT_EQ(c, 0) << "the freed slot comes first";
        ASSERT_TRUE(lib->AddVideoFile(name.constData(), &d));
        EXPECT_EQ(d, 2);
        // Slots are independent.
        QzVRBitmap* bmpB = nullptr;
        QzVRBitmap* bmpC = nullptr;
        // Both frames are fetched before either is compared. If the slots shared a decoder or a
        // picture buffer, reading frame 9 from c would spoil frame 5 of b.
        ASSERT_TRUE(lib->GetFrameID(b, 5, &bmpB));
        ASSERT_TRUE(lib->GetFrameID(c, 9, &bmpC));
        EXPECT_NE(bmpB, bmpC);
        const TReference& ref = ReferenceFor(*lib, path);
        ExpectBitmapIs(bmpB, ref, 5);
        ExpectBitmapIs(bmpC, ref, 9);
        lib->RemoveVideoFile(b);
        lib->RemoveVideoFile(c);
        lib->RemoveVideoFile(d);
        lib->RemoveVideoFile(d);   // twice: nothing happens
    }
}

TEST(VideoExports, BadSlotNumbers)
{
    for (const TVrLibrary* lib : BothVrLibraries()) {
        TVrSlot open(*lib, ShortVideo());   // so that the table is not empty
        ASSERT_TRUE(open.Opened());
        // Both ends of the int range, the number right after the open slot, and larger numbers
        // with no open slot behind them.
        for (std::int32_t index : {-1, INT_MIN, open.Index() + 1, 999, 1000, 5000, INT_MAX}) {
            SCOPED_TRACE(lib->Name + " slot " + std::to_string(index));
            QzVRBitmap* bmp = nullptr;
            std::int32_t last = -1;
            EXPECT_FALSE(lib->GetFrameID(index, 0, &bmp));
            EXPECT_FALSE(lib->GetFrameByTime(index, 0, &last, &bmp));
            EXPECT_EQ(bmp, nullptr);
            EXPECT_EQ(lib->GetFrameCount(index), 0);
            EXPECT_EQ(lib->GetTimeLength(index), 0);
            EXPECT_EQ(lib->GetAudioTimeLength(index), 0);
            // These two return nothing; the check is that they come back at all and, by the frame
            // count after the loop, that they leave the open slot alone.
            lib->MpgSetLoop(index, true);
            lib->RemoveVideoFile(index);
        }
        QzVRBitmap* bmp = nullptr;
        // Now the slot is valid and one other argument is bad in each call: a negative frame
        // number or a missing output pointer.
        EXPECT_FALSE(lib->GetFrameID(open.Index(), -1, &bmp));
        EXPECT_FALSE(lib->GetFrameID(open.Index(), 0, nullptr));
        std::int32_t last = -1;
        EXPECT_FALSE(lib->GetFrameByTime(open.Index(), 0, nullptr, &bmp));
        EXPECT_FALSE(lib->GetFrameByTime(open.Index(), 0, &last, nullptr));
        EXPECT_EQ(lib->GetFrameCount(open.Index()), 24) << "the open slot is untouched";
    }
}

TEST(VideoExports, FramesByTime)
{
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        const TReference& ref = ReferenceFor(*lib, ShortVideo());
        TVrSlot slot(*lib, ShortVideo());
        ASSERT_TRUE(slot.Opened());
        ASSERT_EQ(lib->GetFrameCount(slot.Index()), 24);
        const std::int32_t i = slot.Index();
        // GetFrameByTime reads this value as well as writing it: it is the frame the caller
        // already shows. -1 matches no frame, so the first call has to deliver one.
        std::int32_t last = -1;
        QzVRBitmap* bmp = nullptr;
        // 400 ms * 25 / 1000 = frame 10.
        ASSERT_TRUE(lib->GetFrameByTime(i, 400, &last, &bmp));
        EXPECT_EQ(last, 10);
        ExpectBitmapIs(bmp, ref, 10);
        // 410 ms still shows frame 10: nothing decoded, the result false.
        QzVRBitmap* const untouched = reinterpret_cast<QzVRBitmap*>(0x1);
        QzVRBitmap* same = untouched;
        // 410 ms gives 10.25, which rounds to 10 and equals last. False therefore means "nothing
        // new" here, not an error, and the bitmap pointer is not written.
        EXPECT_FALSE(lib->GetFrameByTime(i, 410, &last, &same));
        EXPECT_EQ(last, 10);
        EXPECT_EQ(same, untouched);
        // The time is rounded to the nearest frame: 11.475 is cut to 11. Without the added half it
        // would be 10 again and the call would return false.
        ASSERT_TRUE(lib->GetFrameByTime(i, 439, &last, &bmp));   // 10.975 + 0.5
        EXPECT_EQ(last, 11);
        ExpectBitmapIs(bmp, ref, 11);
        ASSERT_TRUE(lib->GetFrameByTime(i, 0, &last, &bmp));
        EXPECT_EQ(last, 0);
        ExpectBitmapIs(bmp, ref, 0);
        // 1000 ms is frame 25, past the 24 frames: it wraps round to frame 1.
        ASSERT_TRUE(lib->GetFrameByTime(i, 1000, &last, &bmp));
        // last keeps the number before wrapping. That is why 1010 ms, 25.25 and so 25 again,
        // counts as no change in the next call.
        EXPECT_EQ(last, 25);
        ExpectBitmapIs(bmp, ref, 1);
        EXPECT_FALSE(lib->GetFrameByTime(i, 1010, &last, &bmp));
        // Holding, it stays on the last frame.
        lib->MpgSetLoop(i, true);
        // True means hold the last frame, false means start over, whatever the export's name
        // suggests. 60000 ms is frame 1500; wrapped it would be 1500 % 24 = 12, held it is 23,
        // while last still reports 1500.
        ASSERT_TRUE(lib->GetFrameByTime(i, 60000, &last, &bmp));
        EXPECT_EQ(last, 1500);
        ExpectBitmapIs(bmp, ref, 23);
    }
}

TEST(VideoExports, CountsLengthsAndLooping)
{
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        const TReference& ref = ReferenceFor(*lib, ShortVideo());
        TVrSlot slot(*lib, ShortVideo());
        ASSERT_TRUE(slot.Opened());
        EXPECT_EQ(lib->GetFrameCount(slot.Index()), 24);
        // The length covers all 25 frames of 40 ms, though the count is one less.
        EXPECT_EQ(lib->GetTimeLength(slot.Index()), 1000);
        EXPECT_NEAR(lib->GetAudioTimeLength(slot.Index()), 1000, 30);
        QzVRBitmap* bmp = nullptr;
        ASSERT_TRUE(slot.Frame(500, &bmp));
        ExpectBitmapIs(bmp, ref, 500 % 24);
        lib->MpgSetLoop(slot.Index(), true);
        ASSERT_TRUE(slot.Frame(500, &bmp));
        ExpectBitmapIs(bmp, ref, 23);
        // 24 is the first number past the end, so it shows the switch most sharply: 23 while
        // holding, 0 when wrapping.
        ASSERT_TRUE(slot.Frame(24, &bmp));
        ExpectBitmapIs(bmp, ref, 23);
        lib->MpgSetLoop(slot.Index(), false);
        ASSERT_TRUE(slot.Frame(24, &bmp));
        ExpectBitmapIs(bmp, ref, 0);
        // The same frame twice: the same bitmap, the same picture.
        QzVRBitmap* again = nullptr;
        ASSERT_TRUE(slot.Frame(7, &bmp));
        // The pixels are copied before the second call because both calls return the same bitmap;
        // compared afterwards, it would only be held against itself.
        const QByteArray first = CopyFrame(*bmp);
        ASSERT_TRUE(slot.Frame(7, &again));
        EXPECT_EQ(again, bmp);
        EXPECT_EQ(CopyFrame(*again), first);
        ExpectBitmapIs(again, ref, 7);
    }
}

// Several threads with a slot each, opening, reading and removing at once.
TEST(VideoExports, SlotsFromSeveralThreads)
{
    const QString path = ShortVideo();
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        // The video and its reference are made before the threads start, so the threads only read
        // them.
        const TReference& ref = ReferenceFor(*lib, path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Each round opens and closes its own slot, so numbers are freed and taken again
                // while other threads are decoding.
                for (int round = 0; round < 3; ++round) {
                    TVrSlot slot(*lib, path);
                    EXPECT_TRUE(slot.Opened());
                    if (!slot.Opened())
                        return;
                    // Steps forward and back, different for each thread: thread 0 reads 0, 5, 1,
                    // 20, 2 and thread 3 reads 3, 8, 4, 17, 2. A mix-up between slots would show
                    // as a wrong picture.
                    for (int f : {t, t + 5, t + 1, 20 - t, 2}) {
                        QzVRBitmap* bmp = nullptr;
                        EXPECT_TRUE(slot.Frame(f, &bmp));
                        if (bmp)
                            ExpectBitmapIs(bmp, ref, f);
                    }
                }
            });
        for (auto& th : threads)
            th.join();
        // All slots were given back.
        std::int32_t index = -1;
        ASSERT_TRUE(lib->AddVideoFile(QFile::encodeName(path).constData(), &index));
        EXPECT_EQ(index, 0);
        lib->RemoveVideoFile(index);
    }
}

// The program releases the library after use and may load it again; a slot
// left open when it goes must not crash the unloading.
TEST(VideoExports, UnloadAndLoadAgain)
{
    for (const char* file : {QZVR_LIBRARY_NAME, QZVR1_LIBRARY_NAME}) {
        SCOPED_TRACE(file);
        const std::string path = ProgramDir() + "/" + file;
        // When another test of this process holds the library, closing does
        // not unload it; then the slot is given back as usual.
        void* earlier = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD loads nothing but still adds a reference when the library is present. It is
        // dropped at once; from here on the pointer only serves as a yes or no.
        if (earlier)
            dlclose(earlier);
        for (int round = 0; round < 2; ++round) {
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle, nullptr) << dlerror();
            TVrLibrary lib;
            // The functions are looked up anew in each round, since pointers from the first round
            // are dead once the library is unloaded.
            ASSERT_TRUE(BindVrLibrary(handle, lib));
            std::int32_t index = -1;
            ASSERT_TRUE(lib.AddVideoFile(QFile::encodeName(ShortVideo()).constData(), &index));
            QzVRBitmap* bmp = nullptr;
            EXPECT_TRUE(lib.GetFrameID(index, 3, &bmp));
            // Round 0 leaves the slot open on purpose, to be cleaned up by the unloading. If the
            // library stays loaded, the slot would outlive dlclose and keep its number, and tests
            // that expect slot 0 to be free would fail.
            if (round == 1 || earlier)
                lib.RemoveVideoFile(index);
            EXPECT_EQ(dlclose(handle), 0);
        }
    }
}
