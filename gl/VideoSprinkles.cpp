/*
 * Plays videos into GL textures through a fixed set of slots, where a slot is taken exactly while
 * its reader pointer is set. AddVideoSprinkle opens a reader and reads its first frame, and
 * UpdateVideoSprinkles then uploads whatever frame is due at the play time. RemoveVideoSprinkle
 * and FreeVideoSprinkles close readers and delete the textures, for which they make the target's
 * context current. Exceptions from readers and GL work are caught here, so a failing video does
 * not stop its caller.
 */
#include "gl/VideoSprinkles.h"

#include "gl/GlHelpers.h"
#include "gl/qzSlideClass.h"
#include "media/VideoReader.h"

#include <QString>

#include <algorithm>

namespace {

// Closes and frees a slot's reader; one that fails to close goes all the same.
void CloseReader(std::unique_ptr<TqzVideoReader>& reader)
{
    try {
        if (reader && reader->Opened)
            reader->Close();
    } catch (...) {
    }
    reader.reset();
}

} // namespace

TqzVideoSprinkles::TqzVideoSprinkles(TqzSlideClass& engine)
    : engine_(engine)
{
}

// Defined here because deleting the readers needs the complete TqzVideoReader. It closes no
// texture: FreeVideoSprinkles has to run first for that.
TqzVideoSprinkles::~TqzVideoSprinkles() = default;

bool TqzVideoSprinkles::AddVideoSprinkle(const QString& videoFile, GLuint texId, const TVideoSprinkleRcd& settings,
                                         std::uint8_t alpha, const Bitmap* mask)
{
    for (int i = 0; i < SlotCount; ++i) {
        std::unique_ptr<TqzVideoReader>& reader = VideoReaders[static_cast<std::size_t>(i)];
        if (reader) {
            // That texture already has its video.
            if (VideoTexIds[static_cast<std::size_t>(i)] == texId)
                return true;
            continue;
        }
        VideoTexIds[static_cast<std::size_t>(i)] = texId;
        VideoSettings[static_cast<std::size_t>(i)] = settings;
        try {
            reader = std::make_unique<TqzVideoReader>();
            // Frames are read no larger than the picture the embellishment
            // holds (its first frame, as its owner held it), so that each
            // fits the texture made from that picture.
            reader->MaxFrameSide = std::max(settings.Width, settings.Height);
            if (!reader->Open(videoFile)) {
                reader.reset();
                return false;
            }
            // Counted only once the video is open; if a later step throws, the catch block takes
            // the count back and frees the slot.
            ++VideoCount;
            if (mask && !mask->IsEmpty()) {
                reader->Mask.Assign(*mask);
                reader->MaskEnabled = true;
            }
            reader->Opacity = alpha;
            // Mask and opacity are set before this first read, so that frame 0 is read with them
            // in place.
            reader->GetFrame(0, reader->FrameBitmap);
            // The upload buffer is sized again from every frame it carries;
            // this only spares the first upload an allocation.
            reader->UserBuffer.reserve(static_cast<std::size_t>(reader->FrameBitmap.Width())
                                       * static_cast<std::size_t>(reader->FrameBitmap.Height())
                                       * (reader->FrameBitmap.Format() == PixelFormat::pf32bit ? 4 : 3));
            // Taken last, so the time spent opening the file and reading the first frame does not
            // count as playing time.
            reader->StartTime = static_cast<std::uint32_t>(engine_.Clock().GetPlayMs(0));
            return true;
        } catch (...) {
            if (reader && reader->Opened)
                --VideoCount;
            CloseReader(reader);
            return false;
        }
    }
    return false;
}

void TqzVideoSprinkles::DeleteVideoTexture(GLuint texId)
{
    // glIsTexture and the deletion both need the context current, so callers check their guard
    // first.
    if (texId == 0 || !glIsTexture(texId))
        return;
    if (engine_.MiddleLayer)
        engine_.MiddleLayer->DeleteTexture(texId);
    else
        glDeleteTextures(1, &texId);
}

void TqzVideoSprinkles::RemoveVideoSprinkle(GLuint texId)
{
    for (int i = 0; i < SlotCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        std::unique_ptr<TqzVideoReader>& reader = VideoReaders[slot];
        if (!reader || VideoTexIds[slot] != texId)
            continue;
        reader->UserBuffer = {};
        CloseReader(reader);
        // The slot is given up whether or not the texture could be deleted; a failure here must
        // not leave VideoCount too high.
        try {
            if (engine_.Target) {
                GlCurrentGuard guard(*engine_.Target);
                if (guard)
                    DeleteVideoTexture(texId);
            }
        } catch (...) {
        }
        VideoTexIds[slot] = 0;
        --VideoCount;
        return;
    }
}

void TqzVideoSprinkles::UpdateVideoSprinkles()
{
    if (VideoCount < 1)
        return;
    try {
        // One time is read for all slots, so videos in the same picture are compared with the same
        // moment.
        const auto now = static_cast<std::uint32_t>(engine_.Clock().GetPlayMs(0));
        for (int i = 0; i < SlotCount; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            TqzVideoReader* reader = VideoReaders[slot].get();
            // A slot whose texture is gone is skipped before its reader is asked for a frame, but
            // it stays taken until it is removed.
            if (!reader || !reader->Opened || !glIsTexture(VideoTexIds[slot]))
                continue;
            if (!reader->GetFrameByTime(now, reader->FrameBitmap))
                continue;
            // UpdateTexture sizes the buffer from the frame it copies, so a
            // frame of another size or depth than the first never overruns it.
            UpdateTexture(reader->UserBuffer, VideoTexIds[slot], VideoSettings[slot].TexWidth,
                          VideoSettings[slot].TexHeight, reader->FrameBitmap);
        }
    } catch (...) {
    }
}

void TqzVideoSprinkles::FreeVideoSprinkles()
{
    if (VideoCount == 0)
        return;
    // Held by pointer because there may be no target and making the guard may throw. It lives to
    // the end of the function, so the context is switched once for all slots.
    std::unique_ptr<GlCurrentGuard> guard;
    try {
        if (engine_.Target)
            guard = std::make_unique<GlCurrentGuard>(*engine_.Target);
    } catch (...) {
    }
    const bool glCurrent = guard && guard->IsCurrent();
    for (int i = 0; i < SlotCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        std::unique_ptr<TqzVideoReader>& reader = VideoReaders[slot];
        if (!reader)
            continue;
        CloseReader(reader);
        try {
            if (glCurrent)
                DeleteVideoTexture(VideoTexIds[slot]);
        } catch (...) {
        }
        VideoTexIds[slot] = 0;
    }
    // Set outright, as every reader has been released above, including those whose Close or
    // deletion threw.
    VideoCount = 0;
}
