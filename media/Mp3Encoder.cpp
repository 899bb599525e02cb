/*
 * Encodes 16-bit sound to MP3 with LAME, at a constant bit rate. TMp3Encoder wraps one LAME handle
 * and appends finished bytes to the caller's buffer; Open comes first, then Encode as often as
 * needed, then Finish. TMP3Out pulls sound from an input and encodes it on the calling thread,
 * while TMp3FileWriter takes pushed blocks into a short queue that its own thread encodes and
 * writes. Both carry an incomplete frame over to the next block. The queue and the writer's
 * failure state are shared under Lock, and Changed signals each change.
 */
#include "media/Mp3Encoder.h"

#include "media/WaveFile.h"
#include "platform/WriteFailure.h"


#include <lame/lame.h>

#include <algorithm>
#include <vector>

TMp3Encoder::~TMp3Encoder()
{
    if (Lame)
        lame_close(Lame);
}

bool TMp3Encoder::Open(int sampleRate, int channels, int bitrateKbps, bool infoTag)
{
    // Opening again drops the earlier stream, along with any sound LAME still holds from it.
    if (Lame)
        lame_close(Lame);
    Lame = lame_init();
    Channels = channels;
    if (!Lame || channels < 1 || channels > 2) {
        ErrorText = QStringLiteral("The MP3 encoder cannot be started.");
        return false;
    }
    lame_set_in_samplerate(Lame, sampleRate);
    // The same rate in and out, so LAME does not resample.
    lame_set_out_samplerate(Lame, sampleRate);
    lame_set_num_channels(Lame, channels);
    lame_set_mode(Lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(Lame, vbr_off);
    lame_set_brate(Lame, bitrateKbps);
    // With the tag on, LAME puts a placeholder frame at the start of the stream, which InfoFrame's
    // bytes replace at the end.
    lame_set_bWriteVbrTag(Lame, infoTag ? 1 : 0);
    if (lame_init_params(Lame) < 0) {
        ErrorText = QStringLiteral("The MP3 encoder does not take these settings.");
        lame_close(Lame);
        // Cleared so that the destructor does not close the handle twice and Encode and Finish
        // refuse to run.
        Lame = nullptr;
        return false;
    }
    return true;
}

// Appends to out and never clears it. frames counts samples per channel, so stereo input holds
// twice as many values. Success may append nothing, because LAME holds sound back until it can
// fill a frame.
bool TMp3Encoder::Encode(const std::int16_t* samples, int frames, QByteArray& out)
{
    if (!Lame || frames < 0)
        return false;
    if (frames == 0)
        return true;
    // LAME's worst case is 1.25 bytes per frame of input plus 7200: for 16384 frames, 20480 + 7200
    // = 27680 bytes. The widening to size_t comes before the multiplication, so a large count does
    // not overflow an int.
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

// Gets out what LAME still holds; without it the end of the sound would be missing.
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

QByteArray TMp3Encoder::InfoFrame() const
{
    if (!Lame)
        return {};
    unsigned char frame[2880];
    const std::size_t size = lame_get_lametag_frame(Lame, frame, sizeof frame);
    // When the buffer is too small, LAME returns the size it needs and writes no frame, so a size
    // above the buffer's must not be used as a length.
    if (size == 0 || size > sizeof frame)
        return {};
    return QByteArray(reinterpret_cast<const char*>(frame), static_cast<qsizetype>(size));
}

bool TMP3Out::Run()
{
    ErrorText.clear();
    if (!StartInput(Input, ErrorText))
        return false;
    const int channels = Input->GetChannels();
    TMp3Encoder encoder;
    if (Input->GetBitsPerSample() != 16 || !encoder.Open(Input->GetSampleRate(), channels, BitRate)) {
        // For input that is not 16-bit, Open was never called and encoder.ErrorText is empty, so
        // the general message stands in.
        ErrorText = encoder.ErrorText.isEmpty() ? QStringLiteral("The MP3 encoder does not take these settings.")
                                                : encoder.ErrorText;
        // The input has been started by now, so both failures before PumpInput flush it.
        Input->Flush();
        return false;
    }
    TOutputFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorText = CannotWriteText(FileName, DeviceReason(file));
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
            // Whole frames only. In stereo a frame is 4 bytes: 2 bytes carried over plus a block
            // of 4096 make 4098, so 1024 frames are encoded and 2 bytes stay in carry.
            const int frames = int(carry.size() / frameBytes);
            out.clear();
            if (!encoder.Encode(reinterpret_cast<const std::int16_t*>(carry.constData()), frames, out)) {
                errorText = encoder.ErrorText;
                return false;
            }
            carry.remove(0, frames * frameBytes);
            if (file.write(out) != out.size()) {
                errorText = CannotWriteText(FileName, DeviceReason(file));
                return false;
            }
            return true;
        },
        OnProgress, Stop, ErrorText);
    // out still holds the last block, already written, and Finish appends; without the clear those
    // bytes would go out twice.
    out.clear();
    if (!ok || !encoder.Finish(out) || file.write(out) != out.size()) {
        // A reason already set by PumpInput is kept.
        if (ErrorText.isEmpty())
            ErrorText = CannotWriteText(FileName, DeviceReason(file));
        file.cancelWriting();
        return false;
    }
    // A stop that came while the end was written keeps the older file.
    if (!file.commit(Stop)) {
        ErrorText = Stop && *Stop ? QStringLiteral("Stopped") : CannotWriteText(FileName, DeviceReason(file));
        return false;
    }
    return true;
}

namespace {

// Blocks waiting for the encoder at most.
constexpr std::size_t WaitingBlocks = 4;
// The frames encoded at a time, between two looks at an abandon: about a
// third of a second of CD sound.
constexpr int EncodedFramesAtOnce = 16384;

} // namespace

TMp3FileWriter::~TMp3FileWriter()
{
    // The worker uses this object's members and must have ended before they go; destroying a
    // joinable std::thread would also terminate the program.
    Abandon();
}

bool TMp3FileWriter::Open(const QString& fileName, int sampleRate, int channels, int bitrateKbps)
{
    // Ends an earlier worker first, so the fields below can be reset without the lock. Ending in
    // particular must be false again, or the new worker would return as soon as it found the queue
    // empty.
    Abandon();
    ErrorText.clear();
    WorkerError.clear();
    Blocks.clear();
    Ending = false;
    Failed = false;
    Dropping = false;
    if (!Encoder.Open(sampleRate, channels, bitrateKbps, true)) {
        ErrorText = Encoder.ErrorText;
        return false;
    }
    FrameBytes = 2 * channels;
    File.setFileName(fileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ErrorText = CannotWriteText(fileName, DeviceReason(File));
        return false;
    }
    // Started last, once the encoder, the file and FrameBytes that it uses are ready.
    Worker = std::thread([this] { Work(); });
    return true;
}

bool TMp3FileWriter::Write(const char* data, int bytes)
{
    std::unique_lock<std::mutex> guard(Lock);
    // Waits while four blocks are queued, which bounds the memory when sound arrives faster than
    // it is encoded. A failure also ends the wait, since nothing would take blocks from the queue
    // any more.
    Changed.wait(guard, [this] { return Failed || Blocks.size() < WaitingBlocks; });
    if (Failed || !Worker.joinable()) {
        ErrorText = WorkerError.isEmpty() ? CannotWriteText(File.fileName(), QString()) : WorkerError;
        return false;
    }
    // Copies the bytes, so the caller may reuse its buffer at once.
    Blocks.emplace_back(data, bytes);
    Changed.notify_all();
    return true;
}

// The worker thread's loop, which does all encoding and writing while it runs. It takes one block
// at a time under the lock and encodes it outside, so Write can queue more meanwhile.
void TMp3FileWriter::Work()
{
    // A block may end inside a frame; its rest waits for the next block.
    QByteArray carry;
    QByteArray out;
    for (;;) {
        QByteArray block;
        {
            std::unique_lock<std::mutex> guard(Lock);
            Changed.wait(guard, [this] { return Ending || !Blocks.empty(); });
            // Reached with an empty queue only when Ending is set. Blocks still queued at a normal
            // close are thus encoded before the thread ends.
            if (Blocks.empty())
                return;
            block = std::move(Blocks.front());
            Blocks.pop_front();
            Changed.notify_all();
        }
        carry.append(block);
        const int frames = static_cast<int>(carry.size() / FrameBytes);
        QString error;
        // Encodes in slices: 40000 frames go as 16384, 16384 and 7232. Dropping is looked at
        // before each, so an abandon waits for one slice at most, not for a large block.
        for (int done = 0; done < frames && error.isEmpty();) {
            if (Dropping)
                return;
            const int now = std::min(EncodedFramesAtOnce, frames - done);
            out.clear();
            // done counts frames but the pointer steps over 16-bit samples; FrameBytes / 2 is the
            // number of samples in a frame.
            if (!Encoder.Encode(reinterpret_cast<const std::int16_t*>(carry.constData()) + qsizetype(done) * (FrameBytes / 2),
                                now, out))
                error = Encoder.ErrorText;
            else if (File.write(out) != out.size())
                error = CannotWriteText(File.fileName(), DeviceReason(File));
            done += now;
        }
        if (!error.isEmpty()) {
            std::lock_guard<std::mutex> guard(Lock);
            Failed = true;
            WorkerError = error;
            // Nothing will encode the waiting blocks now. The notify below wakes a Write that
            // waits for room, which then sees Failed and returns WorkerError.
            Blocks.clear();
            Changed.notify_all();
            return;
        }
        carry.remove(0, frames * FrameBytes);
    }
}

// Ends the worker and waits for it. With drop the queue is emptied and encoding stops at the next
// slice; without it the queue is worked off first. The lock is released before the join, because
// the worker needs it to finish.
void TMp3FileWriter::StopWorker(bool drop)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Ending = true;
        if (drop) {
            Dropping = true;
            Blocks.clear();
        }
        Changed.notify_all();
    }
    // Not joinable means never started or already joined, so a repeated call does nothing here.
    if (Worker.joinable())
        Worker.join();
}

// Finishes the file once the worker has ended, so Encoder, File and WorkerError can be used here
// without the lock. A Write that failed earlier left its text in ErrorText, and Close then returns
// false too.
bool TMp3FileWriter::Close()
{
    if (!Worker.joinable()) {
        if (ErrorText.isEmpty())
            ErrorText = CannotWriteText(File.fileName(), QString());
        return false;
    }
    StopWorker(false);
    QByteArray out;
    bool ok = !Failed && Encoder.Finish(out) && File.write(out) == out.size();
    if (ok) {
        // The placeholder frame at the start becomes the Info frame.
        const QByteArray info = Encoder.InfoFrame();
        // Goes back to overwrite the first frame, so this must follow Finish, when the totals are
        // known. The flush brings a late write error out while it can still be reported.
        ok = !info.isEmpty() && File.seek(0) && File.write(info) == info.size() && File.flush();
    }
    // Taken before File.close(), which may reset the error.
    const QString reason = DeviceReason(File);
    File.close();
    if (!ok || File.error() != QFileDevice::NoError)
        ErrorText = WorkerError.isEmpty() ? CannotWriteText(File.fileName(), reason.isEmpty() ? DeviceReason(File) : reason)
                                          : WorkerError;
    return ErrorText.isEmpty();
}

// Stops without finishing the stream. The file is closed but not removed, so what was written
// stays on disk.
void TMp3FileWriter::Abandon()
{
    StopWorker(true);
    if (File.isOpen())
        File.close();
}
