/*
 * Turns a MIDI file into PCM samples in memory. Load is the shared first half of Probe and Render:
 * it takes the bare SMF out of a RIFF wrapper, measures its length by walking the events, and
 * checks that size, length and sound font allow rendering. Render then sets up a FluidSynth player
 * and pulls exactly the measured number of frames from it, so the measured length decides the size
 * of the result. Failures past the mere type test leave their reason in ErrorText.
 */
#include "platform/MidiSynth.h"

#include "platform/DelphiMath.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// When set, it is the sole candidate: an override that names no file gives no font at all, not one
// of the system's.
QString MidiSynth::SoundFontOverride;

namespace {

// MIDI files are small; anything far larger is not one.
constexpr qint64 MaxMidiFileBytes = qint64(64) << 20;
// Frames synthesised per call into FluidSynth.
constexpr int RenderBlockFrames = 4096;

// Where Debian's General MIDI sound fonts lie: the default chosen through the
// alternatives system first, then the packages' own files.
const char* const SystemSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3",
};

// Chunk lengths in an SMF have the high byte first, those of the RIFF wrapper around it the low
// byte first, so the two readers must not be swapped. Each byte is widened to unsigned before the
// shift, since 0x80 or more shifted by 24 would not fit an int.
std::uint32_t Be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

int Be16(const unsigned char* p)
{
    return (int(p[0]) << 8) | p[1];
}

// Bytes 4 to 7, the RIFF size, are not looked at. Twelve bytes are enough, which is what
// IsMidiFile reads.
bool IsRmid(const QByteArray& content)
{
    return content.size() >= 12 && content.startsWith("RIFF") && content.mid(8, 4) == "RMID";
}

// Reads a variable-length quantity of at most four bytes.
bool ReadVlq(const unsigned char* data, qsizetype end, qsizetype& pos, std::uint32_t& value)
{
    // Seven bits a byte, the high bit saying that another follows: 0x81 0x48 is 1 * 128 + 72 =
    // 200. A fourth byte that still has the high bit fails, so a value stays below 2^28. pos is
    // left after the bytes read.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            return false;
        const unsigned char b = data[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// A tempo and the absolute tick it starts at, so that changes from different tracks can be merged.
struct TempoChange {
    std::int64_t Tick;
    std::uint32_t UsPerQuarter;
};

// Walks one track's events; gives the tick of its last event and adds its tempo
// changes. False (with a reason) when an event runs past the track or is not
// one an SMF may hold.
bool WalkTrack(const unsigned char* data, qsizetype begin, qsizetype end, std::int64_t& endTick,
               std::vector<TempoChange>& tempos, QString& errorText)
{
    // Far beyond any real music, small enough that no sum of them overflows.
    constexpr std::int64_t MaxTick = std::int64_t(1) << 40;
    qsizetype pos = begin;
    std::int64_t tick = 0;
    int running = 0;
    auto damaged = [&](const char* what) {
        errorText = QStringLiteral("The MIDI file is damaged: %1").arg(QLatin1String(what));
        return false;
    };
    while (pos < end) {
        std::uint32_t delta = 0;
        if (!ReadVlq(data, end, pos, delta))
            return damaged("a time step runs past its track");
        tick += delta;
        // Tested after each step: a step is below 2^28, so tick can't overflow before it is caught
        // here.
        if (tick > MaxTick)
            return damaged("its time runs out of range");
        if (pos >= end)
            return damaged("a track ends inside an event");
        // A byte without the high bit is already the first data byte of an event that repeats the
        // last channel status. It is therefore not consumed, and the first event of a track must
        // bring its own status.
        int status = data[pos];
        if (status & 0x80)
            ++pos;
        else if (running == 0)
            return damaged("an event has no status");
        else
            status = running;

        if (status == 0xFF) {
            if (pos >= end)
                return damaged("a meta event is cut short");
            const int type = data[pos++];
            std::uint32_t length = 0;
            // The length is compared with what is left, before pos moves, so pos never passes end.
            if (!ReadVlq(data, end, pos, length) || length > std::uint32_t(end - pos))
                return damaged("a meta event runs past its track");
            // Three bytes, high first: 07 A1 20 is 500000 microseconds a quarter note. A tempo of
            // zero is passed over and the one before it stays in force.
            if (type == 0x51 && length == 3) {
                const std::uint32_t usPerQuarter =
                    (std::uint32_t(data[pos]) << 16) | (std::uint32_t(data[pos + 1]) << 8) | data[pos + 2];
                if (usPerQuarter > 0)
                    tempos.push_back({tick, usPerQuarter});
            }
            pos += length;
            endTick = tick;
            // End of track: whatever follows within the chunk is ignored. Its own tick has just
            // been taken as endTick, so silence written before it counts towards the length.
            if (type == 0x2F)
                return true;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!ReadVlq(data, end, pos, length) || length > std::uint32_t(end - pos))
                return damaged("a system-exclusive event runs past its track");
            pos += length;
            endTick = tick;
            continue;
        }
        // Only 0xF0, 0xF7 and 0xFF are valid from 0xF0 up, and those were dealt with above.
        if (status > 0xF0)
            return damaged("it holds an event that a MIDI file cannot hold");
        running = status;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // events two.
        const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (end - pos < dataBytes)
            return damaged("a channel event is cut short");
        // A high bit here would be a status byte, a sign that the walk has lost its place.
        for (int i = 0; i < dataBytes; ++i)
            if (data[pos + i] & 0x80)
                return damaged("a channel event has a bad value");
        pos += dataBytes;
        endTick = tick;
    }
    // A track without its end-of-track event still ends with its last event.
    return true;
}

// FluidSynth writes its own complaints to the terminal; ours are in ErrorText.
void SilenceFluidSynth()
{
    // The log functions are set for the whole process, so once is enough however many files are
    // rendered.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const
    {
        fluid_player_stop(p);
        delete_fluid_player(p);
    }
};

} // namespace

// A quick look at the first bytes only: a damaged file can still pass here and fail in Load.
bool MidiSynth::IsMidiFile(const QString& fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.startsWith("MThd") || IsRmid(head);
}

// Bare SMF content is returned whole; from a RIFF file only the payload of its "data" chunk is. On
// failure smf is empty.
bool MidiSynth::ExtractSmf(const QByteArray& content, QByteArray& smf, QString& errorText)
{
    smf.clear();
    if (content.startsWith("MThd")) {
        smf = content;
        return true;
    }
    if (!IsRmid(content)) {
        errorText = QStringLiteral("The file is not MIDI music");
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(content.constData());
    const qsizetype size = content.size();
    qsizetype pos = 12;
    while (size - pos >= 8) {
        const std::uint32_t length = Le32(data + pos + 4);
        const qsizetype payload = pos + 8;
        if (length > std::uint32_t(size - payload))
            break;
        // The first "data" chunk decides: when it does not start with an SMF header, no later
        // chunk is tried.
        if (content.mid(pos, 4) == "data") {
            smf = content.mid(payload, length);
            if (smf.startsWith("MThd"))
                return true;
            smf.clear();
            errorText = QStringLiteral("The RIFF MIDI file holds no MIDI data");
            return false;
        }
        // RIFF pads a chunk to an even size without counting the pad byte: after a length of 5 the
        // next chunk starts 6 bytes on.
        pos = payload + length + (length & 1);
    }
    errorText = QStringLiteral("The RIFF MIDI file holds no MIDI data");
    return false;
}

// Gives the playing time up to the last event of the longest track. It works in two passes: the
// tracks are walked for their end ticks and tempo changes, then the ticks are turned into
// microseconds.
bool MidiSynth::MeasureSmf(const QByteArray& smf, std::int64_t& lengthUs, QString& errorText)
{
    lengthUs = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(smf.constData());
    const qsizetype size = smf.size();
    // 14 is the 8 bytes of chunk head plus the 6 bytes of fields read below.
    if (size < 14 || !smf.startsWith("MThd") || Be32(data + 4) < 6 || Be32(data + 4) > std::uint32_t(size - 8)) {
        errorText = QStringLiteral("The MIDI file is damaged: its header is cut short");
        return false;
    }
    const int format = Be16(data + 8);
    const int tracks = Be16(data + 10);
    const int division = Be16(data + 12);
    if (format > 2 || tracks == 0 || division == 0) {
        errorText = QStringLiteral("The MIDI file is damaged: its header is not valid");
        return false;
    }
    // Microseconds of one tick at a tempo of one microsecond per quarter note
    // (musical time), or of one tick outright (SMPTE time).
    long double tickScale = 0;
    bool smpte = false;
    if (division & 0x8000) {
        // The high byte is the negative frame rate: 0xE728 is -25 and 40, so 25 frames of 40
        // ticks, 1000 microseconds a tick.
        const int fps = -static_cast<signed char>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if (fps <= 0 || ticksPerFrame == 0) {
            errorText = QStringLiteral("The MIDI file is damaged: its time division is not valid");
            return false;
        }
        // 29 stands for the 29.97 frames a second of drop-frame time code.
        const long double frameRate = fps == 29 ? 30000.0L / 1001.0L : fps;
        tickScale = 1e6L / (frameRate * ticksPerFrame);
        smpte = true;
    } else {
        tickScale = 1.0L / division;
    }

    std::vector<TempoChange> tempos;
    std::int64_t endTick = 0;
    // Starts after the length the header states, not after a fixed 14 bytes, so a longer header is
    // skipped properly.
    qsizetype pos = 8 + qsizetype(Be32(data + 4));
    for (int found = 0; found < tracks;) {
        if (size - pos < 8) {
            errorText = QStringLiteral("The MIDI file is damaged: it holds fewer tracks than its header says");
            return false;
        }
        const std::uint32_t length = Be32(data + pos + 4);
        const qsizetype begin = pos + 8;
        if (length > std::uint32_t(size - begin)) {
            errorText = QStringLiteral("The MIDI file is damaged: a track runs past the end of the file");
            return false;
        }
        // Chunks of other kinds are stepped over and do not count as tracks.
        if (smf.mid(pos, 4) == "MTrk") {
            std::int64_t trackEnd = 0;
            if (!WalkTrack(data, begin, begin + length, trackEnd, tempos, errorText))
                return false;
            endTick = std::max(endTick, trackEnd);
            ++found;
        }
        pos = begin + length;
    }

    long double us = 0;
    if (smpte) {
        us = endTick * tickScale;
    } else {
        // Tempo changes of every track make one map; the latest change at a tick wins.
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.Tick < b.Tick; });
        // Each stretch between changes is added at the tempo that held in it. With 480 ticks a
        // quarter, a change to 250000 at tick 480 and the end at 960, that is 500000 + 250000 =
        // 750000 microseconds.
        std::int64_t tick = 0;
        std::uint32_t usPerQuarter = 500000; // 120 beats a minute until the file says otherwise
        for (const TempoChange& change : tempos) {
            // The list is sorted, so no later change can affect the length either.
            if (change.Tick >= endTick)
                break;
            us += (change.Tick - tick) * tickScale * usPerQuarter;
            tick = change.Tick;
            usPerQuarter = change.UsPerQuarter;
        }
        us += (endTick - tick) * tickScale * usPerQuarter;
    }
    // Longer than the decoded audio may ever be: no real music.
    if (us > 1e6L * 3600 * 24) {
        errorText = QStringLiteral("The MIDI music is too long");
        return false;
    }
    lengthUs = DelphiRound(us);
    return true;
}

QString MidiSynth::SoundFont()
{
    if (!SoundFontOverride.isEmpty())
        return QFileInfo(SoundFontOverride).isFile() ? SoundFontOverride : QString();
    for (const char* path : SystemSoundFonts) {
        const QString name = QString::fromLatin1(path);
        if (QFileInfo(name).isFile())
            return name;
    }
    return {};
}

// Fills smf and frames for Render; they mean something only when it returns true. Frames counts
// samples per channel.
bool MidiSynth::Load(const QString& fileName, QByteArray& smf, std::int64_t& frames)
{
    ErrorText.clear();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile()) {
        ErrorText = QStringLiteral("The audio file does not exist");
        return false;
    }
    // Asked before reading, so that a huge file is never brought into memory.
    if (info.size() > MaxMidiFileBytes) {
        ErrorText = QStringLiteral("The file is too large for MIDI music");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorText = QStringLiteral("Cannot open the audio file: %1").arg(file.errorString());
        return false;
    }
    std::int64_t lengthUs = 0;
    if (!ExtractSmf(file.readAll(), smf, ErrorText) || !MeasureSmf(smf, lengthUs, ErrorText))
        return false;
    frames = DelphiRound(static_cast<long double>(lengthUs) * SampleRate / 1e6L);
    if (frames <= 0) {
        ErrorText = QStringLiteral("The MIDI file holds no music");
        return false;
    }
    // Checked on the computed size, before Render allocates that much.
    if (frames * Channels * std::int64_t(sizeof(std::int16_t)) > AudioDecoder::MaxPcmBytes) {
        ErrorText = QStringLiteral("The audio file is too long");
        return false;
    }
    // Looked for here rather than in Render alone, so that Probe also refuses a file that could
    // not be played.
    if (SoundFont().isEmpty()) {
        ErrorText = QStringLiteral("No General MIDI sound font is installed (Debian package timgm6mb-soundfont): "
                                   "MIDI music cannot be played");
        return false;
    }
    return true;
}

// Goes through the same checks as Render but synthesises nothing, so a failure inside FluidSynth
// shows only in Render.
bool MidiSynth::Probe(const QString& fileName)
{
    QByteArray smf;
    std::int64_t frames = 0;
    return Load(fileName, smf, frames);
}

bool MidiSynth::Render(const QString& fileName, PcmAudio& pcm)
{
    pcm = PcmAudio{};
    QByteArray smf;
    std::int64_t frames = 0;
    if (!Load(fileName, smf, frames))
        return false;
    SilenceFluidSynth();

    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        ErrorText = QStringLiteral("Cannot start the MIDI synthesiser");
        return false;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", SampleRate);
    // The font's samples need not be locked into physical memory.
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // The player keeps time by the samples synthesised, not by the clock.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        ErrorText = QStringLiteral("Cannot start the MIDI synthesiser");
        return false;
    }
    const QString soundFont = SoundFont();
    // The final 1 resets the channels' presets, so that they take their instruments from this
    // font.
    if (fluid_synth_sfload(synth.get(), QFile::encodeName(soundFont).constData(), 1) == FLUID_FAILED) {
        ErrorText = QStringLiteral("Cannot load the MIDI sound font %1").arg(soundFont);
        return false;
    }
    // Declared after settings and synth and so destroyed before them: the player uses the synth,
    // which in turn uses the settings.
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), smf.constData(), static_cast<std::size_t>(smf.size())) != FLUID_OK
        || fluid_player_play(player.get()) != FLUID_OK) {
        ErrorText = QStringLiteral("The MIDI synthesiser cannot play the file");
        return false;
    }
    try {
        pcm.Samples.resize(static_cast<std::size_t>(frames) * Channels);
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory to decode the audio file");
        return false;
    }
    std::int16_t* out = pcm.Samples.data();
    for (std::int64_t done = 0; done < frames;) {
        // The last block takes what is left: 10000 frames go as 4096, 4096 and 1808.
        const int count = static_cast<int>(std::min<std::int64_t>(RenderBlockFrames, frames - done));
        std::int16_t* block = out + done * Channels;
        // Left and right go into the same block, from offsets 0 and 1 in steps of 2, which
        // interleaves them. Each call also moves the player on by count frames.
        if (fluid_synth_write_s16(synth.get(), count, block, 0, 2, block, 1, 2) != FLUID_OK) {
            ErrorText = QStringLiteral("The MIDI synthesiser failed");
            // Drops the blocks already written, so that a failure leaves no partial audio.
            pcm = PcmAudio{};
            return false;
        }
        done += count;
    }
    pcm.SampleRate = SampleRate;
    pcm.Channels = Channels;
    return true;
}
