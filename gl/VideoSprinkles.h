#pragma once
// Videos played on embellishments: up to 101 slots, each an open video reader
// and the GL texture it writes into. A slot is tied to its embellishment only
// through the texture: the embellishment's graphics draw that texture and the
// slot replaces its pixels whenever the reader delivers a new frame.
//
// The slots are filled when an embellishment with a video is created, emptied
// one by one when it is removed and all at once when the binding goes or the
// owner starts afresh. The per-frame update runs inside the frame, with the
// target's context current; the other operations make it current themselves.
#include "gl/GlApi.h"

#include <array>
#include <cstdint>
#include <memory>

class Bitmap;
class QString;
class TqzSlideClass;
class TqzVideoReader;

// The settings of one slot. Only the texture size is read: the texture is made
// again at that size when writing a frame into it fails.
struct TVideoSprinkleRcd {
    std::int32_t TexWidth = 0;
    std::int32_t TexHeight = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;   // sheet size of the embellishment's picture
    std::int32_t Height = 0;
};
static_assert(sizeof(TVideoSprinkleRcd) == 24);

class TqzVideoSprinkles {
public:
    static constexpr int SlotCount = 101;

    explicit TqzVideoSprinkles(TqzSlideClass& engine);
    ~TqzVideoSprinkles();
    TqzVideoSprinkles(const TqzVideoSprinkles&) = delete;
    TqzVideoSprinkles& operator=(const TqzVideoSprinkles&) = delete;

    // Opens the video in the first free slot for texture texId (the mask, when
    // given, becomes every frame's alpha; otherwise alpha scales it) and starts
    // it at the play time now. Nothing changes when a slot before the first
    // free one already serves texId, when all slots are taken, or when the
    // video does not open (the slot is then free again). True when a slot
    // serves texId afterwards.
    bool AddVideoSprinkle(const QString& videoFile, GLuint texId, const TVideoSprinkleRcd& settings,
                          std::uint8_t alpha, const Bitmap* mask);
    // Closes the first slot serving texId and deletes the texture.
    void RemoveVideoSprinkle(GLuint texId);
    // Writes the frame due at the play time into the texture of every open
    // slot whose reader has a new one (the context is current).
    void UpdateVideoSprinkles();
    // Closes every slot and deletes their textures; the embellishments' graphics
    // and the texture cache are left alone (the graphics take their picture
    // back from its raw file).
    void FreeVideoSprinkles();

    std::array<std::unique_ptr<TqzVideoReader>, SlotCount> VideoReaders;
    std::array<GLuint, SlotCount> VideoTexIds{};
    std::array<TVideoSprinkleRcd, SlotCount> VideoSettings{};
    // Videos opened minus slots removed; the update does nothing below 1.
    int VideoCount = 0;

private:
    // Deletes the texture through the middle layer (or directly when it is
    // gone); the context is current.
    void DeleteVideoTexture(GLuint texId);

    TqzSlideClass& engine_;
};
