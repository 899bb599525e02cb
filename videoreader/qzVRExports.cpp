// The eight exports of the video reader library: files open in numbered slots,
// each slot one reader and the bitmap that holds its current frame.
#include "videoreader/FrameConverter.h"
#include "videoreader/qzMpeg.h"
#include "videoreader/qzVRApi.h"

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr int MaxSlots = 1000;

struct TSlot {
    std::mutex Lock;        // one call at a time on a slot
    TqzMpegRead Reader;
    TSlotBitmap Bitmap;     // the slot's current frame, handed out by pointer
};

// The slots table; Count is the number of slots handed out so far and never
// shrinks. The table lock guards Slots and Count only, so that a long decode
// in one slot does not hold up the others.
std::mutex TableLock;
std::shared_ptr<TSlot> Slots[MaxSlots];
int Count = 0;

std::shared_ptr<TSlot> SlotAt(std::int32_t index)
{
    std::lock_guard<std::mutex> lock(TableLock);
    if (index < 0 || index >= Count)
        return nullptr;
    return Slots[index];
}

int MillisecondsOf(double seconds)
{
    const double ms = std::nearbyint(seconds * 1000.0);
    if (!(ms > 0))
        return 0;
    return ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}

// Makes frame frameNo the slot's current frame; the slot is locked.
bool FrameById(TSlot& slot, std::int32_t frameNo, QzVRBitmap** bitmap)
{
    TqzMpegRead& r = slot.Reader;
    if (!r.Opened || r.FrameCount < 1 || frameNo < 0)
        return false;
    if (frameNo >= r.FrameCount)
        frameNo = r.Hold ? r.FrameCount - 1 : frameNo % r.FrameCount;
    const std::int64_t p = r.Position;
    bool ok;
    if (frameNo == p) {
        ok = r.DecodeFrameToBitmap(slot.Bitmap.Handle);
    } else if (frameNo == p + 1) {
        // Pass over frame p without converting it.
        ok = r.DecodeNextFrame() == frameNo && r.DecodeFrameToBitmap(slot.Bitmap.Handle);
    } else if (p - r.LastStep <= frameNo && frameNo < p) {
        ok = true;   // the bitmap already shows that frame
    } else {
        ok = r.SeekFrame(frameNo) && r.DecodeFrameToBitmap(slot.Bitmap.Handle);
    }
    if (ok)
        *bitmap = &slot.Bitmap.Handle;
    return ok;
}

} // namespace

extern "C" {

QZVR_API bool AddVideoFile(const char* fileName, std::int32_t* index)
{
    try {
        if (!fileName || !index)
            return false;
        auto slot = std::make_shared<TSlot>();
        TqzMpegRead& r = slot->Reader;
        if (!r.Open(fileName))
            return false;
        if (r.Duration > 0) {
            r.FrameCount = r.FrameCount - 1;
        } else {
            // No length anywhere: count the pictures' packets.
            const int packets = r.CountVideoPackets();
            if (packets < 0)
                return false;
            r.FrameCount = packets - 6;
            r.Duration = r.FrameCount > 0 && r.RateNum > 0
                             ? static_cast<double>(r.FrameCount) * r.RateDen / r.RateNum
                             : 0.0;
            r.SeekFrame(0);
        }
        if (r.HasAudio && r.AudioDuration <= 0)
            r.AudioDuration = r.Duration;
        // A file with no frame to show is not a video the caller can use.
        if (r.FrameCount < 1)
            return false;
        if (!slot->Bitmap.SetSize(r.Width, r.Height))
            return false;
        if (r.RateDen == 0)
            r.RateDen = 1;

        std::lock_guard<std::mutex> lock(TableLock);
        int free = -1;
        for (int i = 0; i < Count; ++i)
            if (!Slots[i]) {
                free = i;
                break;
            }
        if (free < 0) {
            if (Count >= MaxSlots)
                return false;
            free = Count++;
        }
        Slots[free] = std::move(slot);
        *index = free;
        return true;
    } catch (...) {
        return false;
    }
}

QZVR_API bool GetFrameID(std::int32_t index, std::int32_t frameNo, QzVRBitmap** bitmap)
{
    try {
        if (!bitmap)
            return false;
        const auto slot = SlotAt(index);
        if (!slot)
            return false;
        std::lock_guard<std::mutex> lock(slot->Lock);
        return FrameById(*slot, frameNo, bitmap);
    } catch (...) {
        return false;
    }
}

QZVR_API bool GetFrameByTime(std::int32_t index, std::uint32_t timeMs, std::int32_t* lastFrame, QzVRBitmap** bitmap)
{
    try {
        if (!lastFrame || !bitmap)
            return false;
        const auto slot = SlotAt(index);
        if (!slot)
            return false;
        std::lock_guard<std::mutex> lock(slot->Lock);
        const TqzMpegRead& r = slot->Reader;
        if (!r.Opened || r.RateDen <= 0 || r.RateNum <= 0 || (r.FrameCount == 0 && r.Duration == 0))
            return false;
        const double f = static_cast<double>(r.RateNum) / r.RateDen * (timeMs / 1000.0) + 0.5;
        if (!(f < static_cast<double>(INT_MAX)))
            return FrameById(*slot, r.Position, bitmap);   // no frame number for that time
        const std::int32_t frame = static_cast<std::int32_t>(f);
        if (frame == *lastFrame)
            return false;
        *lastFrame = frame;
        return FrameById(*slot, frame, bitmap);
    } catch (...) {
        return false;
    }
}

QZVR_API void RemoveVideoFile(std::int32_t index)
{
    try {
        std::shared_ptr<TSlot> slot;
        {
            std::lock_guard<std::mutex> lock(TableLock);
            if (index < 0 || index >= Count)
                return;
            slot.swap(Slots[index]);
        }
        if (!slot)
            return;
        std::lock_guard<std::mutex> lock(slot->Lock);   // waits for a decode still running
        slot->Reader.Close();
    } catch (...) {
    }
}

QZVR_API std::int32_t GetFrameCount(std::int32_t index)
{
    try {
        const auto slot = SlotAt(index);
        if (!slot)
            return 0;
        std::lock_guard<std::mutex> lock(slot->Lock);
        return slot->Reader.FrameCount;
    } catch (...) {
        return 0;
    }
}

QZVR_API std::int32_t GetTimeLength(std::int32_t index)
{
    try {
        const auto slot = SlotAt(index);
        if (!slot)
            return 0;
        std::lock_guard<std::mutex> lock(slot->Lock);
        return MillisecondsOf(slot->Reader.Duration);
    } catch (...) {
        return 0;
    }
}

QZVR_API std::int32_t GetAudioTimeLength(std::int32_t index)
{
    try {
        const auto slot = SlotAt(index);
        if (!slot)
            return 0;
        std::lock_guard<std::mutex> lock(slot->Lock);
        return slot->Reader.HasAudio ? MillisecondsOf(slot->Reader.AudioDuration) : 0;
    } catch (...) {
        return 0;
    }
}

QZVR_API void MpgSetLoop(std::int32_t index, bool hold)
{
    try {
        const auto slot = SlotAt(index);
        if (!slot)
            return;
        std::lock_guard<std::mutex> lock(slot->Lock);
        slot->Reader.Hold = hold;
    } catch (...) {
    }
}

} // extern "C"
