/*
 * Decodes an audio file whole into memory and plays it through one output. Open tries the device
 * types and then the stream route; both end in OpenDecoded, which gives the output its new source
 * and sets the flags. The flags record the last command that succeeded, so IsPlaying does not by
 * itself tell whether sound is still coming out. Commands clear ErrorText when they begin and fill
 * it when they fail.
 */
#include "album/qzPlayer.h"

#include <algorithm>
#include <limits>

namespace {

int ClampToInt(std::int64_t value)
{
    // Negative values become 0 and large ones stop at the int maximum: 3000000000 ms gives
    // 2147483647, about 24.8 days.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

TqzPlayer::TqzPlayer() = default;

TqzPlayer::~TqzPlayer()
{
    if (IsOpened)
        Close();
}

bool TqzPlayer::Open(const QString& fileName)
{
    if (IsOpened) {
        if (IsPlaying)
            Stop();
        Close();
    }
    for (const QString& deviceType : DeviceTypes)
        if (OpenMci(fileName, deviceType))
            return true;
    // OpenBass clears ErrorText, so the last device type's reason is saved here. It comes back
    // only when the stream route leaves no reason of its own.
    const QString mciError = ErrorText;
    if (OpenBass(fileName))
        return true;
    if (ErrorText.isEmpty())
        ErrorText = mciError;
    return false;
}

bool TqzPlayer::OpenMci(const QString& fileName, const QString& deviceType)
{
    ErrorText.clear();
    // Only WaveAudio looks at the file before decoding it. A refused type or file returns before
    // OpenDecoded, so a file already open stays open.
    if (deviceType.compare(QLatin1String("WaveAudio"), Qt::CaseInsensitive) == 0) {
        if (!AudioDecoder::IsRiffWave(fileName)) {
            ErrorText = QStringLiteral("Not a wave audio file");
            return false;
        }
    } else if (deviceType.compare(QLatin1String("MPEGVideo"), Qt::CaseInsensitive) != 0) {
        ErrorText = QStringLiteral("Unknown device type");
        return false;
    }
    return OpenDecoded(fileName, false);
}

bool TqzPlayer::OpenBass(const QString& fileName)
{
    ErrorText.clear();
    return OpenDecoded(fileName, true);
}

bool TqzPlayer::OpenDecoded(const QString& fileName, bool bassMode)
{
    // Decoded into a buffer of its own, so a failure leaves the open file and its flags untouched.
    auto pcm = std::make_shared<PcmAudio>();
    AudioDecoder decoder;
    if (!decoder.Decode(fileName, *pcm)) {
        ErrorText = decoder.ErrorText;
        return false;
    }
    // A file that was open is replaced, so that it cannot go on playing out of reach.
    Output.SetSource(std::move(pcm));
    OpenFileName = fileName;
    IsOpened = true;
    IsStopped = true;
    IsPlaying = false;
    IsBassMode = bassMode;
    return true;
}

bool TqzPlayer::Play()
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    bool ok = true;
    // Asks the output for its state instead of trusting IsPlaying, which only remembers the last
    // command. A paused output must be resumed, a stopped one started.
    switch (Output.GetState()) {
    case AudioOutput::State::Playing:
        break;
    case AudioOutput::State::Paused:
        ok = Output.Resume();
        break;
    case AudioOutput::State::Stopped:
        ok = Output.Play();
        break;
    }
    if (!ok) {
        ErrorText = Output.ErrorText;
        return false;
    }
    IsPlaying = true;
    IsStopped = false;
    return true;
}

bool TqzPlayer::Pause()
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    if (Output.GetState() == AudioOutput::State::Stopped) {
        // A stream that is not playing cannot pause; a device can.
        if (IsBassMode) {
            ErrorText = QStringLiteral("Nothing is playing");
            return false;
        }
    } else if (!Output.Pause()) {
        ErrorText = Output.ErrorText;
        return false;
    }
    // On a device type this is reached even from a stopped output. The player then counts as
    // neither playing nor stopped.
    IsPlaying = false;
    IsStopped = false;
    return true;
}

bool TqzPlayer::Stop()
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    Output.Stop();
    IsPlaying = false;
    IsStopped = true;
    return true;
}

bool TqzPlayer::Close()
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    Output.SetSource(nullptr);
    IsOpened = false;
    IsPlaying = false;
    // False as well, unlike after Stop or a fresh open: a closed player is in none of the three
    // states. OpenFileName and IsBassMode keep their last values.
    IsStopped = false;
    return true;
}

bool TqzPlayer::Seek(int positionMs)
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    // Both ends are allowed: in a file of 5000 ms, 0 and 5000 pass and 5001 is refused.
    if (positionMs < 0 || positionMs > GetLength()) {
        ErrorText = QStringLiteral("The position is outside the file");
        return false;
    }
    if (!Output.SetPositionMs(positionMs)) {
        // Playback could not carry on at the new place; it has not moved.
        ErrorText = Output.ErrorText;
        return false;
    }
    return true;
}

bool TqzPlayer::SetPosition(int positionMs)
{
    return Seek(positionMs);
}

int TqzPlayer::GetPosition()
{
    return IsOpened ? ClampToInt(Output.PositionMs()) : 0;
}

int TqzPlayer::GetLength()
{
    const PcmAudio* pcm = Output.Source();
    return IsOpened && pcm ? ClampToInt(pcm->LengthMs()) : 0;
}

bool TqzPlayer::SetTimeFormatMs()
{
    ErrorText.clear();
    if (!IsOpened) {
        ErrorText = QStringLiteral("No file is open");
        return false;
    }
    if (IsBassMode) {
        ErrorText = QStringLiteral("A stream has no time format");
        return false;
    }
    // Positions and lengths are always in milliseconds.
    return true;
}

bool TqzPlayer::SetFrequency(int value)
{
    ErrorText.clear();
    if (!IsOpened || !IsBassMode) {
        ErrorText = QStringLiteral("Only a stream can change its frequency");
        return false;
    }
    const PcmAudio* pcm = Output.Source();
    // Turns 0 into the file's own rate, so 0 becomes 44100 for a file of 44100 Hz. Other values go
    // to the output as they are, and it may refuse them.
    if (value == 0 && pcm)
        value = pcm->SampleRate;
    if (!Output.SetSampleRate(value)) {
        ErrorText = Output.ErrorText;
        return false;
    }
    return true;
}
