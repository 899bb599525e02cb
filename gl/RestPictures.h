#pragma once
// Pictures at rest, filtered once.
//
// A picture that stays where it is but is drawn translucent frame after frame
// (a pile of pictures fading together) has its texture filtered anew at every
// pixel each time, and a software rasteriser pays for that in full. Drawn once,
// opaque and unblended, into a texture of the view's size, the picture leaves
// there the very texels the direct draw filters. The same quad then reads that
// texture one texel a pixel, unfiltered, at each pixel's own window position,
// and is coloured and blended as before: every pixel gets what it got when the
// picture was drawn directly.

#include "gl/CoveredPieces.h"
#include "gl/GlApi.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

class GlTarget;

// The bytes a copy of a view takes (four a pixel).
inline std::size_t RestPictureBytes(const std::array<GLint, 4>& viewport)
{
    return static_cast<std::size_t>(viewport[2] > 0 ? viewport[2] : 0)
           * static_cast<std::size_t>(viewport[3] > 0 ? viewport[3] : 0) * 4;
}

struct TRestPicture {
    GLuint Texture = 0;
    TWindowRect Rect;                  // where the picture lies in the window
    std::array<GLint, 4> Viewport{};   // the view it was drawn for
    bool Declined = false;             // drawn directly: the copy failed or went over budget
    std::size_t Bytes() const { return RestPictureBytes(Viewport); }
};

// Whether the picture made for rect in the current view serves a draw of the
// same picture at rect now.
bool RestPictureServes(const TRestPicture& picture, const TWindowRect& rect);

// Draws drawOpaque (the picture's quad at rect, white and opaque; the texture
// bound when called is bound for it) into a new texture of the current
// viewport's size, unblended and unclipped; the framebuffer, the viewport and
// the GL state are as they were afterwards.
// False, with nothing made, when the view does not fit a texture or the
// drawing fails.
bool MakeRestPicture(GlTarget& target, const TWindowRect& rect, const std::function<void()>& drawOpaque,
                     TRestPicture& out);

// The texture coordinates of the picture's quad corners, in the order of its
// rectangle (X0, Y0), (X1, Y0), (X1, Y1), (X0, Y1).
std::array<std::array<float, 2>, 4> RestPictureCoords(const TRestPicture& picture);

// The texture, given back; the picture is empty afterwards.
void ReleaseRestPicture(TRestPicture& picture);

// Which of the made pictures (by place, made ones with a texture) go so that
// the rest stay within budget bytes: the lowest places first, as the pictures
// drawn first are the ones a pile covers most.
std::vector<std::size_t> RestPicturesOverBudget(const std::vector<TRestPicture>& pictures, std::size_t budget);
