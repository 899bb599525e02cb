#pragma once
// MIDI music: Standard MIDI Files (".mid") and RIFF-wrapped ones (".rmi",
// "RIFF" … "RMID" with the SMF in its "data" chunk). FFmpeg has no MIDI
// decoder, so the music is synthesised through FluidSynth with a General MIDI
// sound font and handed on as 16-bit stereo PCM at 44,100 Hz, like any other
// decoded audio.
//
// The length of MIDI music is the file's own: the ticks of its longest track
// turned into time through its tempo map. The rendered sound has exactly that
// length (notes still ringing at the end are cut).
#include "platform/AudioDecoder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class MidiSynth {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;

    // True when the file's content is MIDI music (an SMF header, or a RIFF
    // RMID file); the name's extension plays no part.
    static bool IsMidiFile(const QString& fileName);

    // The SMF bytes of a file's content: the bytes themselves for an SMF, the
    // "data" chunk of a RIFF RMID file. False with a reason for anything else.
    static bool ExtractSmf(const QByteArray& content, QByteArray& smf, QString& errorText);

    // Walks every track of an SMF, checking each event against the bytes, and
    // gives the music's length in microseconds from its tempo map. False with a
    // reason for a damaged file.
    static bool MeasureSmf(const QByteArray& smf, std::int64_t& lengthUs, QString& errorText);

    // The General MIDI sound font used for synthesis: SoundFontOverride when
    // set, else the system's default GM sound font; "" when none is installed.
    static QString SoundFont();
    // For callers that bring their own sound font (and tests); "" = the system's.
    static QString SoundFontOverride;

    // Checks the file and the sound font without synthesising anything.
    bool Probe(const QString& fileName);
    // Synthesises the whole file.
    bool Render(const QString& fileName, PcmAudio& pcm);

    QString ErrorText;

private:
    bool Load(const QString& fileName, QByteArray& smf, std::int64_t& frames);
};
