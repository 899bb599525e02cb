/*
 * Small MIDI files are built as bytes and checked on three levels: MeasureSmf reads a length
 * straight from them, ExtractSmf unwraps the RIFF form, and AudioDecoder probes and decodes them
 * as files on disk. Every refusal is expected to come with a reason, in the error argument or in
 * the decoder's ErrorText. Decoding needs a sound font, and SoundFontOverride is state shared by
 * the whole program, so the test that changes it holds a SoundFontGuard. The test with real music
 * also needs abc2midi and is skipped without it.
 */
#include "platform/AudioDecoder.h"
#include "platform/MidiSynth.h"
#include "tests/TestSupport.h"
#include "tests/platform/MidiFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Restores the system's sound font when a test has pointed elsewhere.
struct SoundFontGuard {
    // Runs on a failed ASSERT too, which returns from the test early, so later tests never see the
    // changed path.
    ~SoundFontGuard() { MidiSynth::SoundFontOverride.clear(); }
};

// Root mean square of the samples of all channels together from fromFrame up to, not including,
// toFrame. A range past the end is cut at the last frame.
double Rms(const PcmAudio& pcm, std::int64_t fromFrame, std::int64_t toFrame)
{
    double sum = 0;
    std::int64_t count = 0;
    for (std::int64_t f = fromFrame; f < toFrame && f < pcm.FrameCount(); ++f)
        for (int c = 0; c < pcm.Channels; ++c, ++count) {
            const double v = pcm.Samples[static_cast<std::size_t>(f * pcm.Channels + c)];
            sum += v * v;
        }
    // Each channel's sample is counted by itself, so stereo does not raise the result. An empty
    // range gives 0 instead of a division by zero.
    return count ? std::sqrt(sum / count) : 0;
}

} // namespace

TEST(MidiSynth, LengthFollowsTheTempoMap)
{
    using namespace MidiFixture;
    struct Case {
        const char* what;
        QByteArray smf;
        std::int64_t us;
    };
    // Each length is ticks / division * microseconds a quarter, summed over the stretches between
    // tempo changes. In the second case 192 ticks at division 96 are two quarters: 2 * 500000 + 2
    // * 1000000 = 3000000. In the conductor case the longest track decides: 288 ticks are three
    // quarters of 250000, or 750000. The SMPTE division has no quarters: its high byte 0xE7 is -25
    // for 25 frames, its low byte 0x28 is 40 ticks, so 2500 ticks at 1000 a second last 2500000.
    const Case cases[] = {
        {"no tempo: 120 beats a minute", Smf(0, 96, {Track(Note(0, 192) + EndOfTrack(192))}), 2000000},
        {"tempo halved half way",
         Smf(0, 96, {Track(Tempo(0, 500000) + Note(0, 192) + Tempo(0, 1000000) + Note(0, 192) + EndOfTrack(0))}),
         3000000},
        {"end of track after the last note counts",
         Smf(0, 480, {Track(Tempo(0, 600000) + Note(0, 480) + EndOfTrack(480))}), 1200000},
        {"conductor track and a longer music track",
         Smf(1, 96, {Track(Tempo(0, 250000) + EndOfTrack(0)), Track(Note(0, 96) + Note(96, 96) + EndOfTrack(0))}),
         750000},
        {"tempo change in a later track applies to all",
         Smf(1, 96, {Track(Note(0, 384) + EndOfTrack(0)), Track(Tempo(192, 1000000) + EndOfTrack(0))}), 3000000},
        {"running status", Smf(0, 96, {Track(RunningStatusNotes(4, 96) + EndOfTrack(0))}), 2000000},
        {"SMPTE 25 frames of 40 ticks", Smf(0, 0xE728, {Track(Note(0, 2500) + EndOfTrack(0))}), 2500000},
        {"unknown chunk between tracks is skipped",
         Smf(1, 96, {Track(Note(0, 96) + EndOfTrack(0)), Chunk("XFIH", "abc"), Track(Note(0, 192) + EndOfTrack(0))}, 2),
         1000000},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a result left unset cannot pass for a length.
        std::int64_t us = -1;
        QString error;
        EXPECT_TRUE(MidiSynth::MeasureSmf(c.smf, us, error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(us, c.us) << c.what;
    }
}

TEST(MidiSynth, DamagedFilesAreRefusedWithAReason)
{
    using namespace MidiFixture;
    // 34 bytes: a 14-byte header chunk, then a track of 8 header bytes and 12 bytes of events. The
    // damaged copies below rely on these offsets.
    const QByteArray good = Smf(0, 96, {Track(Note(0, 96) + EndOfTrack(0))});
    QByteArray declaresTwo = good;
    // Bytes 10 and 11 hold the track count, high byte first, so this makes it 2.
    declaresTwo[11] = 2;
    QByteArray cutTrack = good;
    // The track still declares 12 bytes of events but has only 7 left.
    cutTrack.chop(5);
    QByteArray badDivision = good;
    // Bytes 12 and 13 are the division; with both 0 a tick would have no length.
    badDivision[12] = 0;
    badDivision[13] = 0;
    struct Case {
        const char* what;
        QByteArray smf;
    };
    // The hand-written events each break one rule. The time step has five bytes, where four is the
    // limit. The meta event declares 0x20 = 32 bytes with only the four of "text" left. The bad
    // value 0xC0 has its top bit set, which marks a status byte, not data.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(14)},
        {"two tracks declared, one present", declaresTwo},
        {"track cut short", cutTrack},
        {"division 0", badDivision},
        {"format 3", Smf(3, 96, {Track(EndOfTrack(0))})},
        {"data byte without status", Smf(0, 96, {Track(QByteArray("\x00\x3C\x40", 3) + EndOfTrack(0))})},
        {"time step longer than four bytes", Smf(0, 96, {Track(QByteArray("\xFF\xFF\xFF\xFF\x7F\x90\x3C\x40", 8))})},
        {"meta event past its track", Smf(0, 96, {Track(QByteArray("\x00\xFF\x01\x20text", 8))})},
        {"channel event with a bad value", Smf(0, 96, {Track(QByteArray("\x00\x90\x3C\xC0", 4) + EndOfTrack(0))})},
        {"system event that files cannot hold", Smf(0, 96, {Track(QByteArray("\x00\xF8", 2) + EndOfTrack(0))})},
    };
    for (const Case& c : cases) {
        std::int64_t us = -1;
        QString error;
        EXPECT_FALSE(MidiSynth::MeasureSmf(c.smf, us, error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(MidiSynth, RiffMidiHoldsTheSmfInItsDataChunk)
{
    using namespace MidiFixture;
    // Rmid puts a LIST chunk before the data, so the reader must step over a chunk it does not
    // need to get these bytes back.
    const QByteArray smf = Smf(0, 96, {Track(Note(0, 96) + EndOfTrack(0))});
    QByteArray extracted;
    QString error;
    ASSERT_TRUE(MidiSynth::ExtractSmf(Rmid(smf), extracted, error)) << error.toStdString();
    EXPECT_EQ(extracted, smf);
    // A plain SMF without the wrapping comes back unchanged, so callers need not know which form
    // they hold.
    ASSERT_TRUE(MidiSynth::ExtractSmf(smf, extracted, error));
    EXPECT_EQ(extracted, smf);

    // In turn: cut right after the LIST chunk's header, a data chunk that holds no SMF, a RIFF
    // MIDI without any chunk, and a RIFF file of another kind.
    for (const QByteArray& bad : {Rmid(smf).left(20), Rmid(QByteArray("not midi at all")),
                                  QByteArray("RIFF\x04\x00\x00\x00RMID", 12), QByteArray("RIFF\x04\x00\x00\x00WAVE", 12)}) {
        // Cleared each time, so that every refusal has to write its own reason.
        error.clear();
        EXPECT_FALSE(MidiSynth::ExtractSmf(bad, extracted, error)) << bad.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(MidiSynth, MusicMadeByAbc2midiDecodesToItsOwnLength)
{
    const QString dir = MakeTestDir("midi_abc");
    // Six seconds of music (the tool adds a few ticks of its own at the end),
    // and the same notes at one tempo: four seconds.
    const QString changing = MidiFixture::SixSecondsOfMusic(dir, "changing");
    // Eight quarters of half a second each. In the changing file the last four take a whole
    // second: 2 + 4 = 6 seconds.
    const QString steady = MidiFixture::Abc2Midi(dir, "steady", "Q:1/4=120\nK:C\nCDEF|GABc|\n");
    // Asked before the sound font, so a machine without abc2midi skips the test instead of failing
    // it.
    if (changing.isEmpty() || steady.isEmpty())
        GTEST_SKIP() << "abc2midi is not installed";
    ASSERT_FALSE(MidiSynth::SoundFont().isEmpty()) << "the General MIDI sound font is not installed";

    struct Case {
        QString file;
        std::int64_t ms;
    };
    const QString rmi = dir + "/changing.rmi";
    ASSERT_TRUE(WriteTestFile(rmi, MidiFixture::Rmid(ReadTestFile(changing))));
    // The content decides, not the name.
    const QString misnamed = dir + "/changing.mp3";
    ASSERT_TRUE(WriteTestFile(misnamed, ReadTestFile(changing)));
    for (const Case& c : {Case{changing, 6000}, Case{steady, 4000}, Case{rmi, 6000}, Case{misnamed, 6000}}) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_TRUE(MidiSynth::IsMidiFile(c.file));
        AudioDecoder decoder;
        EXPECT_TRUE(decoder.Probe(c.file)) << decoder.ErrorText.toStdString();
        PcmAudio pcm;
        ASSERT_TRUE(decoder.Decode(c.file, pcm)) << decoder.ErrorText.toStdString();
        EXPECT_EQ(pcm.SampleRate, 44100);
        EXPECT_EQ(pcm.Channels, 2);
        EXPECT_GE(pcm.LengthMs(), c.ms);
        // The 100 ms leave room for the ticks the tool adds.
        EXPECT_LE(pcm.LengthMs(), c.ms + 100);
        // Notes sound throughout: every second of the music carries sound.
        for (std::int64_t s = 0; s + 1000 <= c.ms; s += 1000)
            EXPECT_GT(Rms(pcm, pcm.MsToFrame(s), pcm.MsToFrame(s + 1000)), 100.0) << "second " << s / 1000;
    }
}

TEST(MidiSynth, MissingSoundFontOrBadFileFailsClearly)
{
    using namespace MidiFixture;
    const QString dir = MakeTestDir("midi_bad");
    const QString good = dir + "/good.mid";
    ASSERT_TRUE(WriteTestFile(good, Smf(0, 96, {Track(Note(0, 96) + EndOfTrack(0))})));
    const QString damaged = dir + "/damaged.mid";
    // Drops the last four bytes, the whole end of track event, while the track still declares
    // them.
    ASSERT_TRUE(WriteTestFile(damaged, ReadTestFile(good).left(30)));
    const QString silent = dir + "/silent.mid";
    // Well formed, but its only event is an end of track at tick 0, so there is nothing to play.
    ASSERT_TRUE(WriteTestFile(silent, Smf(0, 96, {Track(EndOfTrack(0))})));
    const QString badRmi = dir + "/bad.rmi";
    // Its only chunk is a LIST, so there is no data chunk to take an SMF from.
    ASSERT_TRUE(WriteTestFile(badRmi, QByteArray("RIFF\x10\x00\x00\x00RMIDLIST\x02\x00\x00\x00xx", 22)));

    for (const QString& file : {damaged, silent, badRmi}) {
        AudioDecoder decoder;
        PcmAudio pcm;
        EXPECT_FALSE(decoder.Probe(file)) << file.toStdString();
        EXPECT_FALSE(decoder.Decode(file, pcm)) << file.toStdString();
        EXPECT_FALSE(decoder.ErrorText.isEmpty());
        EXPECT_EQ(pcm.FrameCount(), 0);
    }

    // Stands before the first change of the override, so that every way out of the test undoes it.
    SoundFontGuard guard;
    MidiSynth::SoundFontOverride = dir + "/missing.sf2";
    AudioDecoder decoder;
    PcmAudio pcm;
    // The MIDI file is sound here, so only the font can be the reason.
    EXPECT_FALSE(decoder.Probe(good));
    EXPECT_FALSE(decoder.Decode(good, pcm));
    EXPECT_TRUE(decoder.ErrorText.contains("sound font")) << decoder.ErrorText.toStdString();

    // A file that only claims to be a sound font.
    MidiSynth::SoundFontOverride = dir + "/fake.sf2";
    // The file exists and is not empty, so finding it is not enough: the failure has to come from
    // its content.
    ASSERT_TRUE(WriteTestFile(MidiSynth::SoundFontOverride, QByteArray(4096, 'x')));
    EXPECT_FALSE(decoder.Decode(good, pcm));
    EXPECT_TRUE(decoder.ErrorText.contains("sound font")) << decoder.ErrorText.toStdString();
    EXPECT_EQ(pcm.FrameCount(), 0);
}
