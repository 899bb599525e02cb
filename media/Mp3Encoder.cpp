#include "media/Mp3Encoder.h"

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
