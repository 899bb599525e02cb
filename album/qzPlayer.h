#pragma once
// Plays one audio file at a time and measures its length; forms use it to
// preview music and to measure music length. All positions and lengths are
// integer milliseconds. The player owns no window and does not poll: owners
// read GetPosition from their own timers.
//
// The file is decoded when it opens (AudioDecoder) and played from memory
// (AudioOutput). Two ways of opening are kept apart, as callers rely on them:
//  - a device type: "MPEGVideo" takes every file the decoder reads,
//    "WaveAudio" only RIFF WAVE files;
//  - the stream route (BASS mode): the same decoder, but the time format
//    cannot be set and the playback frequency can.
// Without an output device files still open and measure; Play fails.
#include "platform/AudioDecoder.h"
#include "platform/AudioOutput.h"

#include <QString>
#include <QStringList>

#include <memory>

class TqzPlayer {
public:
    TqzPlayer();
    ~TqzPlayer();
    TqzPlayer(const TqzPlayer&) = delete;
    TqzPlayer& operator=(const TqzPlayer&) = delete;

    // Closes an open file (stopping it first when it plays), then tries each
    // device type in order and finally the stream route.
    bool Open(const QString& fileName);
    // Opens the file as a device of the given type ("MPEGVideo", "WaveAudio").
    bool OpenMci(const QString& fileName, const QString& deviceType);
    // Opens the file as a stream (BASS mode).
    bool OpenBass(const QString& fileName);

    // Plays from the current position.
    bool Play();
    bool Pause();
    // Ends playback; the position stays.
    bool Stop();
    bool Close();
    // Moves to a position within [0, length]; playback, if running, carries on there.
    bool Seek(int positionMs);
    bool SetPosition(int positionMs);
    // 0 when nothing is open.
    int GetPosition();
    int GetLength();
    // Device types only: the time format is milliseconds. False in BASS mode.
    bool SetTimeFormatMs();
    // BASS mode only: plays at another sample rate (a speed change);
    // 0 returns to the file's own rate.
    bool SetFrequency(int value);

    bool Opened() const { return IsOpened; }
    bool Playing() const { return IsPlaying; }
    bool Stopped() const { return IsStopped; }
    QString FileName() const { return OpenFileName; }
    bool BassMode() const { return IsBassMode; }

    // The reason of the last failure.
    QString ErrorText;

private:
    bool OpenDecoded(const QString& fileName, bool bassMode);

    // The device types Open tries, in order.
    const QStringList DeviceTypes{QStringLiteral("MPEGVideo"), QStringLiteral("WaveAudio")};

    AudioOutput Output;
    QString OpenFileName;
    bool IsOpened = false;
    bool IsPlaying = false;
    bool IsStopped = false;
    bool IsBassMode = false;
};
