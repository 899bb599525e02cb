#include "media/Mp3Encoder.h"

#include "media/WaveFile.h"

#include <QSaveFile>

#include <lame/lame.h>

#include <vector>

TMp3Encoder::~TMp3Encoder()
{
    if (Lame)
        lame_close(Lame);
}

bool TMp3Encoder::Open(int sampleRate, int channels, int bitrateKbps)
{
    if (Lame)
        lame_close(Lame);
    Lame = lame_init();
    Channels = channels;
    if (!Lame || channels < 1 || channels > 2) {
        ErrorText = QStringLiteral("The MP3 encoder cannot be started.");
        return false;
    }
    lame_set_in_samplerate(Lame, sampleRate);
    lame_set_out_samplerate(Lame, sampleRate);
    lame_set_num_channels(Lame, channels);
    lame_set_mode(Lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(Lame, vbr_off);
    lame_set_brate(Lame, bitrateKbps);
    lame_set_bWriteVbrTag(Lame, 0);
    if (lame_init_params(Lame) < 0) {
        ErrorText = QStringLiteral("The MP3 encoder does not take these settings.");
        lame_close(Lame);
        Lame = nullptr;
        return false;
    }
    return true;
}

bool TMp3Encoder::Encode(const std::int16_t* samples, int frames, QByteArray& out)
{
    if (!Lame || frames < 0)
        return false;
    if (frames == 0)
        return true;
    std::vector<unsigned char> buffer(std::size_t(frames) * 5 / 4 + 7200);
    int made = 0;
    if (Channels == 2)
        made = lame_encode_buffer_interleaved(Lame, const_cast<short*>(samples), frames, buffer.data(),
                                              int(buffer.size()));
    else
        made = lame_encode_buffer(Lame, samples, nullptr, frames, buffer.data(), int(buffer.size()));
    if (made < 0) {
        ErrorText = QStringLiteral("MP3 encoding failed.");
        return false;
    }
    out.append(reinterpret_cast<const char*>(buffer.data()), made);
    return true;
}

bool TMp3Encoder::Finish(QByteArray& out)
{
    if (!Lame)
        return false;
    std::vector<unsigned char> buffer(7200);
    const int made = lame_encode_flush(Lame, buffer.data(), int(buffer.size()));
    if (made < 0)
        return false;
    out.append(reinterpret_cast<const char*>(buffer.data()), made);
    return true;
}

bool TMP3Out::Run()
{
    ErrorText.clear();
    Stop = false;
    if (!StartInput(Input, ErrorText))
        return false;
    const int channels = Input->GetChannels();
    TMp3Encoder encoder;
    if (Input->GetBitsPerSample() != 16 || !encoder.Open(Input->GetSampleRate(), channels, BitRate)) {
        ErrorText = encoder.ErrorText.isEmpty() ? QStringLiteral("The MP3 encoder does not take these settings.")
                                                : encoder.ErrorText;
        Input->Flush();
        return false;
    }
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorText = QStringLiteral("Cannot write the file ") + FileName;
        Input->Flush();
        return false;
    }
    const int frameBytes = 2 * channels;
    QByteArray out;
    // A block may end inside a frame; its rest waits for the next block.
    QByteArray carry;
    const bool ok = PumpInput(
        *Input,
        [&](const char* data, int bytes, QString& errorText) {
            carry.append(data, bytes);
            const int frames = int(carry.size() / frameBytes);
            out.clear();
            if (!encoder.Encode(reinterpret_cast<const std::int16_t*>(carry.constData()), frames, out)) {
                errorText = encoder.ErrorText;
                return false;
            }
            carry.remove(0, frames * frameBytes);
            if (file.write(out) != out.size()) {
                errorText = QStringLiteral("Cannot write the file ") + FileName;
                return false;
            }
            return true;
        },
        OnProgress, Stop, ErrorText);
    out.clear();
    if (!ok || !encoder.Finish(out) || file.write(out) != out.size() || !file.commit()) {
        if (ErrorText.isEmpty())
            ErrorText = QStringLiteral("Cannot write the file ") + FileName;
        file.cancelWriting();
        return false;
    }
    return true;
}
