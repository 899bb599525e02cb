// The WAV reader and writer and the wave file mixer. Mixes of sine tones whose
// result is known are written to WAV files and measured with the ffmpeg
// program (astats for levels, ffprobe for lengths); placements and rounding are
// checked sample by sample against a plain whole-signal mix.
#include "media/WaveFile.h"
#include "media/WaveFileMix.h"

#include "platform/MidiSynth.h"
#include "tests/TestSupport.h"
#include "tests/media/AStatsProbe.h"
#include "tests/platform/MidiFixture.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;

// Both programs are needed: ffmpeg makes the tones, while ffprobe counts the frames of the
// results.
bool HaveFfmpeg()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty()
        && !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would go on. The do-while makes it a single
// statement.
#define REQUIRE_FFMPEG()                                              \
    do {                                                              \
        if (!HaveFfmpeg()) {                                          \
            GTEST_SKIP() << "the ffmpeg program is not installed";    \
        }                                                             \
    } while (false)

// A stereo 44.1 kHz sine made by ffmpeg's sine source, whose peak is 4096 at
// volume 1; the coding is 16-bit PCM unless codec says otherwise.
QString MakeSine(const QString& dir, const QString& name, int frequency, double seconds, double volume,
                 const QString& codec = "pcm_s16le")
{
    const QString path = dir + "/" + name;
    QByteArray log;
    // The sine source has one channel, and pan copies it to both sides. The volume scales the peak
    // of 4096, so 2 gives 8192 and 4 gives 16384, the figures the tests calculate with.
    const int rc = RunProgram("ffmpeg",
                              {"-v", "error", "-y", "-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                                   .arg(frequency)
                                   .arg(Rate)
                                   .arg(seconds),
                               "-af", QStringLiteral("volume=%1,pan=stereo|c0=c0|c1=c0").arg(volume), "-c:a",
                               codec, path},
                              &log);
    EXPECT_EQ(rc, 0) << log.toStdString();
    return path;
}

// The RMS level in dB of a sine of the given peak.
double SineRmsDb(double peak)
{
    // A sine's RMS value is its peak divided by the square root of 2, taken here against the full
    // scale of 32768. A peak of 4096 gives about -21.07 dB.
    return 20 * std::log10(peak / std::sqrt(2.0) / 32768);
}

// The frame count of a file's audio stream, as ffprobe reads it.
std::int64_t ProbeFrames(const QString& path)
{
    QByteArray out;
    // duration_ts counts in the stream's time base, which for a WAV file is one sample period, so
    // the number is the frame count itself with no rounding from seconds.
    EXPECT_EQ(RunProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts",
                                     "-of", "default=nw=1:nk=1", path},
                         &out),
              0);
    return out.trimmed().toLongLong();
}

// Takes interleaved samples, so a stereo vector holds two values per frame. The rate is fixed at
// 44.1 kHz, and the writer wants its length in bytes, two per sample.
QString WriteSamples(const QString& dir, const QString& name, int channels, const std::vector<std::int16_t>& samples)
{
    const QString path = dir + "/" + name;
    WaveFileWriter writer;
    EXPECT_TRUE(writer.Open(path, Rate, channels, 16)) << writer.ErrorText.toStdString();
    EXPECT_TRUE(writer.Write(samples.data(), static_cast<std::int64_t>(samples.size()) * 2));
    EXPECT_TRUE(writer.Close(NoStop)) << writer.ErrorText.toStdString();
    return path;
}

// Works on any input, the mixer included, so a mix is read in the same way as a file. The checks
// are EXPECT and not ASSERT because the function returns a value; after a failure the caller gets
// whatever samples were read.
std::vector<std::int16_t> ReadSamples(TACSInput& input)
{
    PcmAudio pcm;
    QString error;
    EXPECT_TRUE(ReadInputToPcm(input, pcm, error)) << error.toStdString();
    return pcm.Samples;
}

std::vector<std::int16_t> ReadSamples(const QString& path)
{
    TWaveIn in;
    in.SetFileName(path);
    return ReadSamples(in);
}

// The bytes of a WAV file with the given header fields, for files no writer
// would make.
struct WavSpec {
    int Tag = 1;
    int Channels = 2;
    int SampleRate = Rate;
    int Bits = 16;
    // Not worked out from Channels and Bits, so that a case can make it contradict them. The
    // default agrees: 2 channels of 2 bytes.
    int BlockAlign = 4;
    // The size that is declared. Below 16 the chunk still carries its 16 bytes, so only the
    // declaration is too small; above 16 it is filled up with zeros.
    int FmtSize = 16;
    // 16 bytes at 4 bytes a frame make 4 frames, the count the header test expects for an ordinary
    // file.
    QByteArray Data = QByteArray(16, '\1');
    qint64 DeclaredData = -1; // -1: the real size
    bool DataFirst = false;
    // Has no effect when DataFirst is set, as that choice is made first.
    bool NoData = false;
    // Goes in exactly as given, so a chunk of odd size must bring its own pad byte.
    QByteArray ExtraChunk;   // a whole chunk put before the format chunk
};

// Puts the lowest byte first, as WAV files store numbers: 258 in two bytes becomes 02 01. The
// width may be at most 4, since a shift by 32 bits or more is not defined.
QByteArray Le(std::uint32_t v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray WavBytes(const WavSpec& s)
{
    QByteArray fmt = "fmt " + Le(static_cast<std::uint32_t>(s.FmtSize), 4) + Le(s.Tag, 2) + Le(s.Channels, 2)
        + Le(s.SampleRate, 4) + Le(s.SampleRate * s.BlockAlign, 4) + Le(s.BlockAlign, 2) + Le(s.Bits, 2);
    fmt.append(QByteArray(std::max(0, s.FmtSize - 16), '\0'));
    // Held in 64 bits, so that -1 can mean the real size while 0xFFFFFFFF remains a value that a
    // case can declare.
    const std::uint32_t declared =
        s.DeclaredData < 0 ? static_cast<std::uint32_t>(s.Data.size()) : static_cast<std::uint32_t>(s.DeclaredData);
    const QByteArray data = "data" + Le(declared, 4) + s.Data;
    QByteArray body = s.ExtraChunk + (s.DataFirst ? data + fmt : (s.NoData ? fmt : fmt + data));
    // The RIFF size counts everything after itself, including the 4 letters of WAVE. With the
    // defaults that is 4 + 24 for the format + 24 for the data = 52.
    return "RIFF" + Le(static_cast<std::uint32_t>(4 + body.size()), 4) + "WAVE" + body;
}

// The extensible format chunk (40 bytes) for a subtype.
QByteArray ExtensibleWav(int subtype, int bits)
{
    WavSpec s;
    s.Tag = 0xFFFE;
    s.Bits = bits;
    s.BlockAlign = 2 * bits / 8;
    // 40 makes WavBytes add 24 zero bytes after the 16 common ones, and these are overwritten
    // below.
    s.FmtSize = 40;
    QByteArray bytes = WavBytes(s);
    // cbSize 22, valid bits, channel mask 3, then the subtype GUID.
    const QByteArray ext = Le(22, 2) + Le(static_cast<std::uint32_t>(bits), 2) + Le(3, 4)
        + Le(static_cast<std::uint32_t>(subtype), 4) + QByteArray::fromHex("00001000800000AA00389B71");
    // The extension starts at 12 bytes of RIFF header + 8 of chunk header + 16 of common fields =
    // 36. The new bytes, 2 + 2 + 4 + 4 + 12, are 24 as well, so the sizes written earlier stay
    // right.
    bytes.replace(36, 24, ext);
    return bytes;
}

// A mixer with its inputs, which the test owns as the tool would.
struct MixRig {
    // Declared before Mixer, so it is destroyed after it: the mixer keeps plain pointers to these
    // inputs and must go first.
    std::vector<std::unique_ptr<TqzWaveIn>> WaveIns;
    std::unique_ptr<TqzWaveFileMix> Mixer = std::make_unique<TqzWaveFileMix>();

    // Adds a file with the given start and no fades.
    TqzMixEntry& Add(const QString& path, int startMs = 0)
    {
        WaveIns.push_back(std::make_unique<TqzWaveIn>());
        // The name is set before AddInput, because adding is when the mixer takes the file's
        // length and format.
        WaveIns.back()->SetFileName(path);
        EXPECT_TRUE(Mixer->AddInput(WaveIns.back().get()));
        const int index = Mixer->Count() - 1;
        Mixer->SetInputStart(index, startMs);
        // A new entry starts with fades of 5000 ms at both ends, which would change every level
        // the tests measure. Tests that want fades set them after this call.
        Mixer->SetFadeIn(index, 0);
        Mixer->SetFadeOut(index, 0);
        // Refers to the mixer's own entry, so setting Volume or BkVolume on it changes the mix
        // directly.
        return Mixer->Inputs[static_cast<std::size_t>(index)];
    }

    bool Write(const QString& path)
    {
        Mixer->UpdateTimeLen();
        TWaveOut out;
        out.Input = Mixer.get();
        out.FileName = path;
        const bool ok = out.Run();
        EXPECT_TRUE(ok) << out.ErrorText.toStdString();
        return ok;
    }
};

// The mix as a whole signal, straight from the rules: every entry in order
// mixes into what the entries before it left, with its gains at each of its
// samples; then the end fade.
struct RefEntry {
    std::vector<std::int16_t> Data;
    // May be negative: the sound then begins before the time line and its head is dropped.
    std::int64_t StartBytes;
    int Volume;
    int BkVolume;
    std::int64_t FadeInBytes;
    std::int64_t FadeOutBytes;
};

// Works on single samples of the interleaved signal, while the lengths come in bytes as the mixer
// keeps them, hence the divisions by 2. An endFadeBytes of 0 means no end fade.
std::vector<std::int16_t> ReferenceMix(const std::vector<RefEntry>& entries, std::int64_t totalBytes,
                                       std::int64_t endFadeBytes)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(totalBytes / 2), 0);
    // Marks the samples that already hold some sound. Where an entry is the first to arrive, its
    // background volume has nothing to act on and only its own gain is used.
    std::vector<bool> mixed(out.size(), false);
    for (const RefEntry& e : entries) {
        const std::int64_t dataSize = static_cast<std::int64_t>(e.Data.size()) * 2;
        const std::int64_t fi = e.FadeInBytes / 2;
        // Becomes negative when the fade is longer than the sound, which then starts part of the
        // way down. For 0.7 s with a fade of 2 s the start lies at -1.3 s, so the first sample
        // already has 0.65 of the fade behind it and a gain factor of 0.35.
        const std::int64_t foStart = (dataSize - e.FadeOutBytes) / 2;
        const std::int64_t fo = e.FadeOutBytes / 2;
        for (std::int64_t s = 0; s < static_cast<std::int64_t>(e.Data.size()); ++s) {
            const std::int64_t t = e.StartBytes / 2 + s;
            if (t < 0 || t >= static_cast<std::int64_t>(out.size()))
                continue;
            // The gains are narrowed to float after each step. The test compares exact samples, so
            // carrying them in double could move a result by one at a rounding limit.
            float g = static_cast<float>(e.Volume / 100.0);
            float b = static_cast<float>(e.BkVolume / 100.0);
            // While the sound rises from silence, the earlier sounds sink from full level to
            // BkVolume. With BkVolume at 30, halfway through the background gain is 0.7 x 0.5 +
            // 0.3 = 0.65. A fade of length 0 never gets here, so nothing is divided by 0.
            if (s < fi) {
                g = static_cast<float>(static_cast<double>(g) * s / fi);
                b = static_cast<float>((1 - static_cast<double>(b)) * (1 - static_cast<double>(s) / fi) + b);
            }
            // Starts from the gains the fade-in left, so where the two fades overlap both act on
            // the same sample. The background climbs back to full level as the sound leaves.
            // Without a fade-out, foStart is the sound's length and s never passes it.
            if (s > foStart) {
                const double r = static_cast<double>(s - foStart) / fo;
                g = static_cast<float>(g * (1 - r));
                b = static_cast<float>((1 - static_cast<double>(b)) * r + b);
            }
            const auto i = static_cast<std::size_t>(t);
            const double in = e.Data[static_cast<std::size_t>(s)];
            const double v = mixed[i] ? out[i] * static_cast<double>(b) + in * static_cast<double>(g)
                                      : in * static_cast<double>(g);
            // Rounded and clipped after each entry, not once at the end. A later entry therefore
            // mixes into the clipped value, and the order of the entries can change the result.
            out[i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
            mixed[i] = true;
        }
    }
    const std::int64_t half = endFadeBytes / 2;
    if (half > 0) {
        // Negative when the fade is longer than the whole mix. The loop then starts at 0, but the
        // factor is still counted from this point, so the mix begins already lowered.
        const std::int64_t first = (totalBytes - endFadeBytes) / 2;
        for (std::int64_t t = std::max<std::int64_t>(first, 0); t < static_cast<std::int64_t>(out.size()); ++t) {
            // Runs from 1 at the first faded sample down to 1 / half at the last, so the final
            // sample is nearly but not exactly multiplied by 0.
            const double factor = 1 - static_cast<double>(t - first) / half;
            out[static_cast<std::size_t>(t)] = static_cast<std::int16_t>(
                std::clamp(std::nearbyint(out[static_cast<std::size_t>(t)] * factor), -32768.0, 32767.0));
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// WAV files

TEST(WaveFile, WriterHeaderAndRoundTrip)
{
    const QString dir = MakeTestDir("wav_roundtrip");
    // Both ends of the 16-bit range and values with two different bytes, so swapped bytes or a
    // lost sign would show. Six samples are three stereo frames, 12 bytes.
    const std::vector<std::int16_t> samples{1, -1, 32767, -32768, 258, -258};
    const QString path = WriteSamples(dir, "three.wav", 2, samples);
    const QByteArray bytes = ReadTestFile(path);
    ASSERT_EQ(bytes.size(), 44 + 12);
    // 30000000 is 48, the 56 bytes of the file less the first 8. 10b10200 is 176400, the bytes per
    // second: 44100 frames of 4 bytes.
    EXPECT_EQ(bytes.left(44).toHex(), QByteArray("52494646" "30000000" "57415645" "666d7420" "10000000"
                                                 "0100" "0200" "44ac0000" "10b10200" "0400" "1000"
                                                 "64617461" "0c000000"));
    EXPECT_EQ(ReadSamples(path), samples);

    // An odd number of data bytes gets a pad byte that the sizes do not count.
    WaveFileWriter writer;
    // One channel of 8 bits makes a frame one byte, the simplest way to an odd data size.
    ASSERT_TRUE(writer.Open(dir + "/odd.wav", 8000, 1, 8));
    ASSERT_TRUE(writer.Write("\x80\x81\x82", 3));
    ASSERT_TRUE(writer.Close(NoStop));
    const QByteArray odd = ReadTestFile(dir + "/odd.wav");
    ASSERT_EQ(odd.size(), 48);
    // 40 is the whole file of 48 bytes less 8, so the RIFF size does take in the pad byte. The
    // data size stays at 3, which is why the reader below finds 3 frames and not 4.
    EXPECT_EQ(odd.mid(4, 4), Le(40, 4));
    EXPECT_EQ(odd.mid(40, 4), Le(3, 4));
    QFile file(dir + "/odd.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    WaveFileInfo info;
    QString error;
    ASSERT_TRUE(ReadWaveFileInfo(file, info, error)) << error.toStdString();
    EXPECT_EQ(info.FrameCount(), 3);
}

TEST(WaveFile, WriterLeavesTheTargetUntilClosed)
{
    const QString dir = MakeTestDir("wav_abandon");
    const QString path = dir + "/keep.wav";
    ASSERT_TRUE(WriteTestFile(path, "old contents"));
    {
        WaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path, Rate, 2, 16));
        // The length is passed along because these bytes are zeros, which would end an ordinary
        // string at once.
        ASSERT_TRUE(writer.Write("\0\0\0\0", 4));
        // The old file is untouched while the new one is being written. Close alone puts the new
        // contents in place, so a writer destroyed without it leaves the target as it was.
        EXPECT_EQ(ReadTestFile(path), "old contents");
    } // destroyed unfinished
    EXPECT_EQ(ReadTestFile(path), "old contents");
    WaveFileWriter writer;
    EXPECT_FALSE(writer.Open(dir + "/no/such/folder/x.wav", Rate, 2, 16));
    EXPECT_FALSE(writer.ErrorText.isEmpty());
}

TEST(WaveFile, HeadersAreCheckedAgainstTheFile)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool valid;
        std::int64_t frames;
    };
    WavSpec adpcm;
    adpcm.Tag = 2;
    WavSpec bits12;
    bits12.Bits = 12;
    // 2 channels of 12 bits do make 3 bytes, so the header agrees with itself and the bit depth is
    // the one reason to refuse it.
    bits12.BlockAlign = 3;
    WavSpec noChannels;
    noChannels.Channels = 0;
    noChannels.BlockAlign = 0;
    WavSpec badAlign;
    // Two channels of 16 bits need 4 bytes a frame; 6 contradicts the other fields.
    badAlign.BlockAlign = 6;
    WavSpec shortFmt;
    shortFmt.FmtSize = 14;
    WavSpec dataFirst;
    dataFirst.DataFirst = true;
    WavSpec noData;
    noData.NoData = true;
    WavSpec overlong; // a size written before the length was known, and a stray byte
    // 41 bytes hold ten whole frames and one byte over. The declared size reaches far past the end
    // of the file, so the count must come from what is there: 41 / 4 gives 10.
    overlong.Data = QByteArray(41, '\2');
    overlong.DeclaredData = 0xFFFFFFFF;
    WavSpec withList; // an odd-sized chunk with its pad byte before the format
    // A reader that steps over 3 bytes and not 4 would look for the next chunk one byte too early
    // and never find the format.
    withList.ExtraChunk = "LIST" + Le(3, 4) + "abc" + QByteArray(1, '\0');
    QByteArray fmtPastEnd = WavBytes(WavSpec{});
    // Offset 16 is the format chunk's size field, after 12 bytes of RIFF header and the 4 letters
    // of the chunk name.
    fmtPastEnd.replace(16, 4, Le(1000, 4));

    // Refused files report 0 frames. The data chunk has to come after the format chunk, and an
    // extensible header is accepted or refused by its subtype: 1 is PCM, while 0x55 stands for
    // MP3.
    const std::vector<Case> cases{
        {"empty", QByteArray(), false, 0},
        {"not RIFF", QByteArray("RIFX") + QByteArray(40, '\0'), false, 0},
        {"not WAVE", "RIFF" + Le(4, 4) + "AVI ", false, 0},
        {"header cut short", WavBytes(WavSpec{}).left(30), false, 0},
        {"ADPCM", WavBytes(adpcm), false, 0},
        {"12 bits", WavBytes(bits12), false, 0},
        {"no channels", WavBytes(noChannels), false, 0},
        {"block align", WavBytes(badAlign), false, 0},
        {"short format chunk", WavBytes(shortFmt), false, 0},
        {"format chunk past the end", fmtPastEnd, false, 0},
        {"data before format", WavBytes(dataFirst), false, 0},
        {"no data", WavBytes(noData), false, 0},
        {"extensible MP3", ExtensibleWav(0x55, 16), false, 0},
        {"plain", WavBytes(WavSpec{}), true, 4},
        {"declared too long", WavBytes(overlong), true, 10},
        {"odd chunk before", WavBytes(withList), true, 4},
        {"extensible PCM", ExtensibleWav(1, 16), true, 4},
    };
    const QString dir = MakeTestDir("wav_headers");
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir + QStringLiteral("/case%1.wav").arg(n++);
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        TqzWaveIn in;
        in.SetFileName(path);
        EXPECT_EQ(in.Valid(), c.valid) << c.what;
        EXPECT_EQ(in.TotalSamples(), c.frames) << c.what;
        EXPECT_EQ(in.Init(), c.valid) << c.what;
        if (c.valid) {
            // TotalSamples counts frames, while the vector holds both channels, hence the factor
            // 2.
            EXPECT_EQ(static_cast<std::int64_t>(ReadSamples(in).size()), c.frames * 2) << c.what;
        } else {
            EXPECT_FALSE(in.ErrorText.isEmpty()) << c.what;
            char buffer[64];
            // A refused file must behave as an empty sound: no bytes and no length, with the
            // reason in ErrorText.
            EXPECT_EQ(in.GetData(buffer, sizeof buffer), 0) << c.what;
            EXPECT_EQ(in.qzGetTimeLen(), 0) << c.what;
        }
    }
    TqzWaveIn missing;
    missing.SetFileName(dir + "/missing.wav");
    EXPECT_FALSE(missing.Valid());
    EXPECT_FALSE(missing.Init());
}

TEST(WaveFile, OtherSampleFormatsAreDeliveredAs16Bit)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("wav_formats");
    const std::vector<std::int16_t> reference = ReadSamples(MakeSine(dir, "s16.wav", 440, 0.5, 2));
    // Half a second is 22050 frames, and two channels make that 44100 samples, the same number as
    // Rate.
    ASSERT_EQ(reference.size(), std::size_t(Rate));
    struct Case {
        const char* codec;
        int tolerance;
    };
    // Wider codings keep what the volume filter computed beyond 16 bits, so
    // rounding may differ by one step from ffmpeg's own 16-bit file.
    for (const Case c : {Case{"pcm_u8", 256}, {"pcm_s24le", 1}, {"pcm_s32le", 1}, {"pcm_f32le", 1}, {"pcm_f64le", 1}}) {
        TWaveIn in;
        in.SetFileName(MakeSine(dir, QString(c.codec) + ".wav", 440, 0.5, 2, c.codec));
        ASSERT_TRUE(in.Valid()) << c.codec << " " << in.ErrorText.toStdString();
        EXPECT_EQ(in.GetBitsPerSample(), 16) << c.codec;
        EXPECT_EQ(in.GetChannels(), 2) << c.codec;
        // The size is that of the delivered 16-bit sound, 22050 frames of 4 bytes, whatever width
        // the samples have in the file.
        EXPECT_EQ(in.Size(), Rate * 2) << c.codec;
        const std::vector<std::int16_t> got = ReadSamples(in);
        ASSERT_EQ(got.size(), reference.size()) << c.codec;
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i] - reference[i]));
        EXPECT_LE(worst, c.tolerance) << c.codec;
    }
}

TEST(WaveFile, StartEndAndLengthOfAnInput)
{
    const QString dir = MakeTestDir("wav_startend");
    std::vector<std::int16_t> ramp(2 * Rate * 2);
    // Both channels of a frame hold the frame's number, so a sample tells where it came from.
    // Beyond 32767 the number wraps, and the expected values below are cast in the same way.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i / 2);
    TqzWaveIn in;
    in.SetFileName(WriteSamples(dir, "two.wav", 2, ramp));
    EXPECT_EQ(in.qzGetTimeLen(), 2000);
    // Both limits count frames, and the end is not included: 22050 up to 66150 is one second, with
    // frame 66149 as the last one delivered.
    in.StartSample = Rate / 2;
    in.EndSample = Rate * 3 / 2;
    // The size follows the chosen part, 44100 frames of 4 bytes, and not the two seconds in the
    // file.
    EXPECT_EQ(in.Size(), Rate * 4);
    EXPECT_EQ(in.qzGetTimeLen(), 1000);
    const std::vector<std::int16_t> part = ReadSamples(in);
    ASSERT_EQ(part.size(), std::size_t(Rate * 2));
    EXPECT_EQ(part.front(), static_cast<std::int16_t>(Rate / 2));
    EXPECT_EQ(part.back(), static_cast<std::int16_t>(Rate * 3 / 2 - 1));
}

TEST(WaveFile, OutputReportsProgressAndStopsCleanly)
{
    const QString dir = MakeTestDir("wav_out");
    TWaveIn in;
    in.SetFileName(WriteSamples(dir, "in.wav", 2, std::vector<std::int16_t>(Rate * 2, 7)));
    TWaveOut out;
    out.Input = &in;
    out.FileName = dir + "/out.wav";
    std::vector<int> percents;
    out.OnProgress = [&](int p) { percents.push_back(p); };
    ASSERT_TRUE(out.Run()) << out.ErrorText.toStdString();
    ASSERT_FALSE(percents.empty());
    // The percentages may repeat but must not go back, and a finished run has to end on 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(ReadSamples(out.FileName), std::vector<std::int16_t>(Rate * 2, 7));
    // Not busy means the input has been let go, which must hold after a full run and after a
    // stopped one alike.
    EXPECT_FALSE(in.Busy());

    ASSERT_TRUE(WriteTestFile(dir + "/kept.wav", "previous"));
    out.FileName = dir + "/kept.wav";
    std::atomic<bool> stop{false};
    out.Stop = &stop;
    // Stops from inside the run: the first progress report sets the flag, so the output is cut off
    // after it has begun. The old file must survive, as the writer replaces it only on Close.
    out.OnProgress = [&](int) { stop = true; };
    EXPECT_FALSE(out.Run());
    EXPECT_FALSE(out.ErrorText.isEmpty());
    EXPECT_EQ(ReadTestFile(dir + "/kept.wav"), "previous");
    EXPECT_FALSE(in.Busy());
}

// ---------------------------------------------------------------------------
// The mixer's table

TEST(WaveFileMix, BytesAndLengths)
{
    const QString dir = MakeTestDir("mix_lengths");
    MixRig rig;
    rig.Add(WriteSamples(dir, "ten.wav", 2, std::vector<std::int16_t>(10 * Rate * 2, 1)));
    rig.Add(WriteSamples(dir, "three.wav", 2, std::vector<std::int16_t>(3 * Rate * 2, 1)), 9000);
    TqzWaveFileMix& mix = *rig.Mixer;
    EXPECT_EQ(mix.GetSampleRate(), Rate);
    EXPECT_EQ(mix.GetChannels(), 2);
    EXPECT_EQ(mix.GetBitsPerSample(), 16);
    struct Case {
        int ms;
        std::int64_t bytes;
    };
    // Always whole frames of 4 bytes: 3 ms is 132.3 frames.
    for (const Case c : {Case{5000, 882000}, {1000, 176400}, {3, 528}, {0, 0}, {-5, -880}})
        EXPECT_EQ(mix.MsToBytes(c.ms), c.bytes) << c.ms;
    EXPECT_EQ(mix.Inputs[1].StartBytes, 9 * 176400);
    mix.UpdateTimeLen();
    // The length is where the last sound ends: the second one runs from 9 s to 12 s, past the
    // first one's 10 s.
    EXPECT_EQ(mix.TimeLen(), 12000);
    EXPECT_EQ(mix.Size(), 12 * 176400);
    // A length can also be set by hand, even shorter than the sounds: 2.5 s at 176400 bytes a
    // second is 441000.
    mix.SetTimeLen(2500);
    EXPECT_EQ(mix.Size(), 441000);

    // A fresh entry has the defaults.
    const TqzMixEntry& e = mix.Inputs[0];
    TqzWaveIn extra;
    extra.SetFileName(dir + "/ten.wav");
    ASSERT_TRUE(mix.AddInput(&extra));
    const TqzMixEntry& added = mix.Inputs[2];
    EXPECT_EQ(added.Volume, 100);
    EXPECT_EQ(added.BkVolume, 100);
    EXPECT_EQ(added.StartBytes, 0);
    EXPECT_EQ(added.FadeInMs, 5000);
    // The default of 5000 ms is kept in bytes as well, 5 x 176400.
    EXPECT_EQ(added.FadeOutBytes, 882000);
    EXPECT_EQ(added.DataSize, 10 * 176400);
    // The first entry's fades were set to 0 when it was added; adding another entry must not reset
    // them.
    EXPECT_EQ(e.FadeInBytes, 0);
    // AddInput has to open the file to learn its length and must let it go again before it
    // returns.
    EXPECT_FALSE(extra.Busy());

    TqzWaveFileMix empty;
    EXPECT_EQ(empty.TimeLen(), 0);
    // The format comes from the inputs. Without one there is no rate to convert with, so any time
    // gives 0 bytes.
    EXPECT_EQ(empty.MsToBytes(1000), 0);
    char buffer[16];
    EXPECT_EQ(empty.GetData(buffer, sizeof buffer), 0);
}

// Decoded audio written as WAV, here MIDI music, reads back sample for sample
// and joins the mix with its own length.
TEST(WaveFileMix, DecodedMidiMusicJoinsTheMixAsWave)
{
    using namespace MidiFixture;
    const QString dir = MakeTestDir("mix_midi");
    const QString mid = dir + "/tune.mid";
    // Three seconds: two notes of 0.75 s at 120 beats a minute, then 1.5 s at 60.
    ASSERT_TRUE(WriteTestFile(mid, Smf(0, 96, {Track(Note(0, 144) + Note(0, 144, 64) + Tempo(0, 1000000)
                                                     + Note(0, 144, 67) + EndOfTrack(0))})));
    PcmAudio pcm;
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.Decode(mid, pcm)) << decoder.ErrorText.toStdString();
    // With 96 ticks to a beat, each note of 144 ticks lasts 1.5 beats. That is 0.75 s twice at the
    // standard 500000 microseconds a beat, then 1.5 s after the tempo event sets 1000000.
    EXPECT_EQ(pcm.LengthMs(), 3000);

    const QString wav = dir + "/tune.wav";
    QString error;
    ASSERT_TRUE(WritePcmToWave(pcm, wav, error)) << error.toStdString();
    TqzWaveIn input;
    input.SetFileName(wav);
    ASSERT_TRUE(input.Valid());
    // The WAV file keeps the synthesizer's own rate; nothing is converted on the way, which is why
    // the samples below can be compared exactly.
    EXPECT_EQ(input.GetSampleRate(), MidiSynth::SampleRate);
    EXPECT_EQ(input.GetChannels(), 2);
    EXPECT_EQ(input.qzGetTimeLen(), 3000);
    PcmAudio back;
    ASSERT_TRUE(ReadInputToPcm(input, back, error)) << error.toStdString();
    EXPECT_EQ(back.Samples, pcm.Samples);

    TqzWaveFileMix mix;
    ASSERT_TRUE(mix.AddInput(&input));
    mix.SetInputStart(0, 500);
    mix.UpdateTimeLen();
    // The start of 500 ms and the 3000 ms of music. The length does not depend on the default
    // fades, which this entry still has.
    EXPECT_EQ(mix.TimeLen(), 3500);

    // Sound without samples is refused and not written as an empty file.
    EXPECT_FALSE(WritePcmToWave(PcmAudio{}, dir + "/nothing.wav", error));
}

TEST(WaveFileMix, TheSixHundredFirstInputIsRefused)
{
    const QString dir = MakeTestDir("mix_limit");
    // 10 ms: 441 frames.
    const QString tiny = WriteSamples(dir, "tiny.wav", 2, std::vector<std::int16_t>(882, 100));
    std::vector<std::unique_ptr<TqzWaveIn>> ins;
    // Declared after the inputs, so it is destroyed before them and never holds pointers to inputs
    // that are gone.
    auto mix = std::make_unique<TqzWaveFileMix>();
    // The <= is meant: it makes 601 inputs, one more than the table takes.
    for (int i = 0; i <= TqzWaveFileMix::MaxInputs; ++i) {
        ins.push_back(std::make_unique<TqzWaveIn>());
        ins.back()->SetFileName(tiny);
    }
    for (int i = 0; i < TqzWaveFileMix::MaxInputs; ++i)
        ASSERT_TRUE(mix->AddInput(ins[static_cast<std::size_t>(i)].get())) << i;
    EXPECT_EQ(mix->Count(), 600);

    TqzWaveIn* last = ins.back().get();
    EXPECT_FALSE(mix->AddInput(last));
    EXPECT_EQ(mix->Count(), 600);
    // Nothing was written past the table: the spare entry is still empty.
    EXPECT_EQ(mix->Inputs[600].Input, nullptr);
    EXPECT_EQ(mix->Inputs[600].DataSize, 0);
    EXPECT_EQ(mix->Inputs[599].Input, ins[599].get());

    // A place freed is taken again, and all 600 mix.
    mix->DeleteInput(0);
    EXPECT_TRUE(mix->AddInput(last));
    EXPECT_EQ(mix->Inputs[599].Input, last);
    for (int i = 0; i < mix->Count(); ++i) {
        // The sounds last 10 ms. Under the default fade of 5000 ms they would reach no more than
        // 0.2% of their level, and the sum below would come nowhere near the limit.
        mix->SetFadeIn(i, 0);
        mix->SetFadeOut(i, 0);
    }
    mix->UpdateTimeLen();
    const std::vector<std::int16_t> out = ReadSamples(*mix);
    // 600 inputs of 100 at full volume add up past the 16-bit range.
    ASSERT_EQ(out.size(), std::size_t(882));
    // 600 x 100 is 60000, which has to stop at 32767 and not wrap to a negative number.
    EXPECT_EQ(out.front(), 32767);
}

TEST(WaveFileMix, TableOperationsKeepOrderAndIgnoreBadIndices)
{
    const QString dir = MakeTestDir("mix_table");
    const QString file = WriteSamples(dir, "a.wav", 2, std::vector<std::int16_t>(400, 1));
    MixRig rig;
    // The starts 0, 100, 200 and 300 serve as names for the entries, so the order can be read back
    // from them.
    for (int i = 0; i < 4; ++i)
        rig.Add(file, 100 * i);
    TqzWaveFileMix& mix = *rig.Mixer;
    auto order = [&] {
        std::vector<int> starts;
        for (int i = 0; i < mix.Count(); ++i)
            starts.push_back(mix.Inputs[static_cast<std::size_t>(i)].StartMs);
        return starts;
    };
    // Below the table, just past the last used entry, the spare entry, and beyond the table. Each
    // operation must leave the order alone, and exchanging is tried with the bad index on either
    // side.
    for (int bad : {-1, 4, 600, 601, 100000}) {
        mix.DeleteInput(bad);
        mix.ExchangeInputs(bad, 0);
        mix.ExchangeInputs(0, bad);
        mix.SetInputStart(bad, 5);
        mix.SetFadeIn(bad, 5);
        mix.SetFadeOut(bad, 5);
        mix.SetInputFile(bad, dir + "/none.wav");
    }
    EXPECT_EQ(order(), (std::vector<int>{0, 100, 200, 300}));
    EXPECT_EQ(mix.Inputs[600].Input, nullptr);

    mix.ExchangeInputs(0, 3);
    EXPECT_EQ(order(), (std::vector<int>{300, 100, 200, 0}));
    // An exchange moves the whole entry, the pointer to its input included, and not the start
    // alone.
    EXPECT_EQ(mix.Inputs[0].Input, rig.WaveIns[3].get());
    mix.DeleteInput(1);
    EXPECT_EQ(order(), (std::vector<int>{300, 200, 0}));
    // The place left behind at the end is cleared, so no pointer to a removed input remains in the
    // table.
    EXPECT_EQ(mix.Inputs[3].Input, nullptr);

    // A new file for an entry takes its length.
    mix.SetInputFile(0, WriteSamples(dir, "b.wav", 2, std::vector<std::int16_t>(1000, 1)));
    // 1000 samples of 2 bytes, read from the new file; the old length must not remain. As with
    // adding, the file is let go afterwards.
    EXPECT_EQ(mix.Inputs[0].DataSize, 2000);
    EXPECT_FALSE(mix.Inputs[0].Input->Busy());
}

// ---------------------------------------------------------------------------
// The mix, sample by sample

TEST(WaveFileMix, MatchesTheWholeSignalMixSampleForSample)
{
    const QString dir = MakeTestDir("mix_reference");
    // The fixed seed gives the same sounds on each run, so a difference found once can be found
    // again.
    std::mt19937 random(1234);
    struct Sound {
        double seconds;
        int startMs, volume, bkVolume, fadeInMs, fadeOutMs;
    };
    // Starts in the middle of blocks and at odd milliseconds, one before the
    // time line begins; fades that overlap or are longer than the sound;
    // volumes that cut, boost, invert and go far beyond 16 bits.
    const std::vector<Sound> sounds{
        {1.0, 0, 100, 100, 300, 300}, {0.5, 3, 50, 30, 0, 0},     {0.7, 777, 250, 100, 5, 2000},
        {0.4, 250, 100, 0, 600, 600}, {0.3, -120, 80, 170, 0, 100}, {0.2, 1300, -100, 50, 50, 0},
        {0.1, 405, 2000000000, 100, 0, 0},
    };
    for (bool endFade : {false, true}) {
        MixRig rig;
        std::vector<RefEntry> ref;
        for (std::size_t k = 0; k < sounds.size(); ++k) {
            const Sound& s = sounds[k];
            std::vector<std::int16_t> data(static_cast<std::size_t>(s.seconds * Rate) * 2);
            for (std::int16_t& v : data)
                v = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random) / (k + 1));
            const QString name = QStringLiteral("r%1_%2.wav").arg(k).arg(endFade);
            TqzMixEntry& e = rig.Add(WriteSamples(dir, name, 2, data), s.startMs);
            const int index = static_cast<int>(k);
            rig.Mixer->SetFadeIn(index, s.fadeInMs);
            rig.Mixer->SetFadeOut(index, s.fadeOutMs);
            e.Volume = s.volume;
            e.BkVolume = s.bkVolume;
            // The byte positions are taken from the mixer's own entry, so this test compares the
            // mixing alone. The conversion from milliseconds is checked by itself in other tests.
            ref.push_back({data, e.StartBytes, s.volume, s.bkVolume, e.FadeInBytes, e.FadeOutBytes});
        }
        rig.Mixer->UpdateTimeLen();
        // The sound that starts at 1300 ms and lasts 200 ms ends last; the one at 777 ms ends at
        // 1477.
        EXPECT_EQ(rig.Mixer->TimeLen(), 1500);
        rig.Mixer->FadeOutAtEnd = endFade;
        // Set in both rounds, so that the flag alone decides whether the end fade happens.
        rig.Mixer->FadeOutAtEndBytes = rig.Mixer->MsToBytes(400);
        const std::vector<std::int16_t> expected =
            ReferenceMix(ref, rig.Mixer->Size(), endFade ? rig.Mixer->FadeOutAtEndBytes : 0);
        const std::vector<std::int16_t> got = ReadSamples(*rig.Mixer);
        ASSERT_EQ(got.size(), expected.size());
        // Starts at the size, meaning no difference. The loop stops at the first one, which names
        // the place and shows whether it lies on a block limit.
        std::size_t first = got.size();
        for (std::size_t i = 0; i < got.size() && first == got.size(); ++i)
            if (got[i] != expected[i])
                first = i;
        EXPECT_EQ(first, got.size()) << "first difference at sample " << first << " (end fade " << endFade << ")";
        // A second pass gives the same.
        EXPECT_EQ(ReadSamples(*rig.Mixer), got);
    }
}

TEST(WaveFileMix, StartsLandOnTheirFrameAndChannel)
{
    const QString dir = MakeTestDir("mix_place");
    // Left channel counts frames, right channel is silent.
    std::vector<std::int16_t> counting(2 * Rate * 2, 0);
    for (int f = 0; f < 2 * Rate; ++f)
        counting[2 * static_cast<std::size_t>(f)] = static_cast<std::int16_t>(1 + f % 30000);
    const QString file = WriteSamples(dir, "count.wav", 2, counting);
    struct Case {
        int startMs;
        std::int64_t frame; // where the sound's first frame lands
    };
    // 1,000 ms is byte 176,400: inside the eleventh block of 16,384 bytes.
    for (const Case c : {Case{1000, 44100}, {3, 132}, {5, 220}, {7, 309}, {1, 44}, {-10, -441}}) {
        MixRig rig;
        rig.Add(file, c.startMs);
        const std::vector<std::int16_t> out = ReadSamples(*rig.Mixer);
        ASSERT_EQ(static_cast<std::int64_t>(out.size()) / 2, 2 * Rate + c.frame) << c.startMs;
        bool rightSilent = true;
        bool leftInPlace = true;
        for (std::size_t f = 0; f < out.size() / 2; ++f) {
            const std::int64_t inFrame = static_cast<std::int64_t>(f) - c.frame;
            // A start that is off by a single sample, half a frame, would put the counting sound
            // into this channel.
            rightSilent = rightSilent && out[2 * f + 1] == 0;
            const std::int16_t want = inFrame < 0 ? 0 : counting[2 * static_cast<std::size_t>(inFrame)];
            leftInPlace = leftInPlace && out[2 * f] == want;
        }
        EXPECT_TRUE(rightSilent) << c.startMs;
        EXPECT_TRUE(leftInPlace) << c.startMs;
    }
}

// ---------------------------------------------------------------------------
// Mixes written to WAV files and measured by ffmpeg

TEST(WaveFileMix, LevelsAndTimingOfSines)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_levels");
    MixRig rig;
    // A: 440 Hz, peak 8192, 4 s from 0 at half volume. B: 1000 Hz, peak 4096,
    // 2 s from 3 s. The mix ends with B at 5 s.
    rig.Add(MakeSine(dir, "a.wav", 440, 4, 2), 0).Volume = 50;
    rig.Add(MakeSine(dir, "b.wav", 1000, 2, 1), 3000);
    const QString out = dir + "/out.wav";
    ASSERT_TRUE(rig.Write(out));
    EXPECT_EQ(ProbeFrames(out), 5 * Rate);

    const double one = SineRmsDb(4096);
    // Tones of different frequency add by power, so two equal ones are 3.01 dB louder than one.
    // Their peaks can meet, which is why the highest sample is expected to double to 8192.
    const double both = 10 * std::log10(2 * std::pow(10, one / 10)); // two tones of equal power
    struct Case {
        double from, to, rmsDb, peak;
    };
    // The windows keep clear of the start and end of B, so each measures one steady state: A
    // alone, both, B alone.
    for (const Case c : {Case{0.5, 2.5, one, 4096}, {3.25, 3.75, both, 8192}, {4.25, 4.75, one, 4096}}) {
        const AStats s = Measure(out, c.from, c.to);
        EXPECT_NEAR(s.Overall.at("RMS level dB"), c.rmsDb, 0.1) << c.from;
        EXPECT_NEAR(s.Channel.at(0).at("Max level"), c.peak, c.peak * 0.01) << c.from;
    }
    // B starts exactly at 3 s.
    EXPECT_NEAR(Measure(out, 2.9, 3.0).Overall.at("RMS level dB"), one, 0.1);
    // A shifted start would put part of B before 3 s or leave a gap after it. The tolerance is
    // wider because a window of 0.1 s holds few periods of the mixed signal.
    EXPECT_NEAR(Measure(out, 3.0, 3.1).Overall.at("RMS level dB"), both, 0.3);
}

TEST(WaveFileMix, BackgroundVolumeLowersTheEarlierSounds)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_bk");
    const QString a = MakeSine(dir, "a.wav", 440, 3, 2);  // peak 8192
    const QString b = MakeSine(dir, "b.wav", 1000, 3, 1); // peak 4096
    struct Case {
        int bkVolume;
        double aPeak; // what is left of A under B
    };
    for (const Case c : {Case{50, 4096}, {100, 8192}, {0, 0}}) {
        MixRig rig;
        rig.Add(a);
        // Set on B, the later entry: the background volume acts on what the entries before it have
        // left.
        rig.Add(b).BkVolume = c.bkVolume;
        const QString out = dir + QStringLiteral("/out%1.wav").arg(c.bkVolume);
        ASSERT_TRUE(rig.Write(out));
        // The mean power of a sine is half its peak squared, and the two tones add up. With A at
        // 4096 this is 4096 squared, about -18.06 dB; with A at 0, B alone remains at about -21.07
        // dB.
        const double power = (c.aPeak * c.aPeak + 4096.0 * 4096.0) / 2;
        const double expectedDb = 10 * std::log10(power / (32768.0 * 32768.0));
        EXPECT_NEAR(Measure(out, 0.5, 2.5).Overall.at("RMS level dB"), expectedDb, 0.1) << c.bkVolume;
    }
}

TEST(WaveFileMix, FadesRampTheSound)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_fades");
    MixRig rig;
    rig.Add(MakeSine(dir, "a.wav", 440, 4, 4)); // peak 16384
    // Set after Add, which had turned the default fades off.
    rig.Mixer->SetFadeIn(0, 1000);
    rig.Mixer->SetFadeOut(0, 1000);
    const QString out = dir + "/out.wav";
    ASSERT_TRUE(rig.Write(out));
    EXPECT_EQ(ProbeFrames(out), 4 * Rate);
    const double full = SineRmsDb(16384);
    // The mean of x squared for x from 0 to 1 is one third, so a second of ramp lies 4.77 dB below
    // the full level.
    const double ramp = full - 10 * std::log10(3.0); // a linear ramp keeps a third of the power
    EXPECT_NEAR(Measure(out, 0, 1).Overall.at("RMS level dB"), ramp, 0.15);
    EXPECT_NEAR(Measure(out, 1.5, 2.5).Overall.at("RMS level dB"), full, 0.05);
    EXPECT_NEAR(Measure(out, 3, 4).Overall.at("RMS level dB"), ramp, 0.15);
    // In the first 10 ms of a fade of one second the gain stays below 1%, which is at least 40 dB
    // under the full level of about -9 dB. The limit of -45 leaves some room.
    EXPECT_LT(Measure(out, 0, 0.01).Overall.at("RMS level dB"), -45);
    EXPECT_LT(Measure(out, 3.99, 4).Overall.at("RMS level dB"), -45);
}

TEST(WaveFileMix, EndFadeBringsTheMixToSilence)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_endfade");
    MixRig rig;
    rig.Add(MakeSine(dir, "a.wav", 440, 3, 4));
    rig.Add(MakeSine(dir, "b.wav", 660, 2, 2), 1000);
    rig.Mixer->FadeOutAtEnd = true;
    // The last 2 s of a mix of 3 s, so the fade starts at 1 s, just where the second sound comes
    // in.
    rig.Mixer->FadeOutAtEndBytes = rig.Mixer->MsToBytes(2000);
    const QString out = dir + "/out.wav";
    ASSERT_TRUE(rig.Write(out));
    EXPECT_EQ(ProbeFrames(out), 3 * Rate);
    // This window ends before 1 s, where neither the fade nor the second tone has begun, so the
    // first tone must be at its full level.
    EXPECT_NEAR(Measure(out, 0.2, 0.9).Overall.at("RMS level dB"), SineRmsDb(16384), 0.05);
    EXPECT_LT(Measure(out, 2.99, 3).Overall.at("RMS level dB"), -45);
    const std::vector<std::int16_t> samples = ReadSamples(out);
    EXPECT_LE(std::abs(samples.back()), 1);
    // Both channels of the last frame are checked. The factor there is so close to 0 that the
    // result can be no more than a rounding step.
    EXPECT_LE(std::abs(samples[samples.size() - 2]), 1);
}

TEST(WaveFileMix, LoudSoundsSaturateInsteadOfWrapping)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_clip");
    const QString loud = MakeSine(dir, "loud.wav", 440, 1, 7.9); // peak about 32358
    MixRig rig;
    // Twice 32358 is 64716, far beyond the 16-bit range, so the tops of the wave must be cut at
    // 32767 and -32768.
    rig.Add(loud).Volume = 200;
    const QString out = dir + "/out.wav";
    ASSERT_TRUE(rig.Write(out));
    const AStats s = Measure(out, 0, 1);
    EXPECT_EQ(s.Channel.at(0).at("Max level"), 32767);
    EXPECT_EQ(s.Channel.at(0).at("Min level"), -32768);
    EXPECT_GT(s.Channel.at(0).at("Flat factor"), 0) << "clipped tops are flat";
    // Every sample keeps the sign of the input and is at least as loud.
    const std::vector<std::int16_t> in = ReadSamples(loud);
    const std::vector<std::int16_t> mixed = ReadSamples(out);
    ASSERT_EQ(in.size(), mixed.size());
    bool sane = true;
    // Wrapping would turn the sign round: 20000 doubled is 40000, which wraps to -25536. The
    // measured levels alone would not show that, as wrapped samples can also reach the limits.
    for (std::size_t i = 0; i < in.size(); ++i)
        sane = sane && (in[i] >= 0) == (mixed[i] >= 0) && std::abs(mixed[i]) >= std::abs(in[i]);
    EXPECT_TRUE(sane);
}

TEST(WaveFileMix, BadInputsFailTheOutputCleanly)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_bad");
    const QString good = MakeSine(dir, "good.wav", 440, 1, 1);
    WavSpec adpcm;
    adpcm.Tag = 2;
    struct Case {
        const char* what;
        QByteArray bytes; // empty: no file at all
    };
    // The case name also names the file, and the error text is searched for that path. The last
    // case writes no file, so its path leads nowhere.
    for (const Case& c : {Case{"text", "this is not a sound"}, {"ADPCM", WavBytes(adpcm)},
                          {"cut header", WavBytes(WavSpec{}).left(20)}, {"missing", QByteArray()}}) {
        const QString bad = dir + "/" + c.what + ".wav";
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(WriteTestFile(bad, c.bytes));
        }
        MixRig rig;
        rig.Add(good);
        rig.WaveIns.push_back(std::make_unique<TqzWaveIn>());
        rig.WaveIns.back()->SetFileName(bad);
        // The tool keeps its rows and the mixer's entries together: the entry is
        // added, but the file does not change the mix format.
        EXPECT_TRUE(rig.Mixer->AddInput(rig.WaveIns.back().get())) << c.what;
        EXPECT_EQ(rig.Mixer->GetSampleRate(), Rate) << c.what;
        EXPECT_EQ(rig.Mixer->GetChannels(), 2) << c.what;
        // An entry without a readable file counts as 0 bytes, so the length of the mix comes from
        // the good input alone. The failure appears when the output is run.
        EXPECT_EQ(rig.Mixer->Inputs[1].DataSize, 0) << c.what;
        rig.Mixer->UpdateTimeLen();
        EXPECT_EQ(rig.Mixer->TimeLen(), 1000) << c.what;

        TWaveOut out;
        out.Input = rig.Mixer.get();
        out.FileName = dir + "/out.wav";
        EXPECT_FALSE(out.Run()) << c.what;
        // The mixer passes on which input failed, so the user can find the file among many.
        EXPECT_TRUE(out.ErrorText.contains(bad)) << c.what << ": " << out.ErrorText.toStdString();
        // A failed run leaves no output behind, and both the mixer and the good input must be
        // released again so that the files are not held open.
        EXPECT_FALSE(QFile::exists(out.FileName)) << c.what;
        EXPECT_FALSE(rig.Mixer->Busy()) << c.what;
        EXPECT_FALSE(rig.WaveIns[0]->Busy()) << c.what;
    }
}

TEST(WaveFileMix, AnInputThatShrankContributesWhatItHas)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("mix_shrank");
    const QString a = MakeSine(dir, "a.wav", 440, 2, 2);
    const QString b = MakeSine(dir, "b.wav", 1000, 2, 2);
    MixRig rig;
    rig.Add(a);
    rig.Add(b);
    rig.Mixer->UpdateTimeLen();
    // B loses its second half after it was added.
    QFile file(b);
    // Keeps about one second of sound behind the header, while the header still declares two and
    // the mixer still holds the length it took when B was added.
    ASSERT_TRUE(file.resize(44 + Rate * 4));
    const QString out = dir + "/out.wav";
    TWaveOut writer;
    // The writer is set up by hand because MixRig::Write would call UpdateTimeLen again. Here the
    // length must be the one fixed before the file shrank.
    writer.Input = rig.Mixer.get();
    writer.FileName = out;
    ASSERT_TRUE(writer.Run()) << writer.ErrorText.toStdString();
    // The mix keeps its planned 2 s; an input that ends early neither shortens it nor makes the
    // run fail.
    EXPECT_EQ(ProbeFrames(out), 2 * Rate);
    const double one = SineRmsDb(8192);
    // While both tones sound, two equal powers add 3.01 dB. After B has run out, A must go on at
    // its own level, with no leftover data from B mixed in.
    EXPECT_NEAR(Measure(out, 0.2, 0.8).Overall.at("RMS level dB"), one + 10 * std::log10(2.0), 0.1);
    EXPECT_NEAR(Measure(out, 1.2, 1.8).Overall.at("RMS level dB"), one, 0.1);
}
