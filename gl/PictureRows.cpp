#include "gl/PictureRows.h"

#include "gl/GlApi.h"
#include "gl/GlHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool UploadPictureRows(const Bitmap& picture, int texHeight)
{
    const int bytesPerPixel = picture.BytesPerPixel();
    const int w = picture.Width(), h = picture.Height();
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || h <= 0 || h > texHeight)
        return false;
    const GLenum format = bytesPerPixel == 4 ? GL_BGRA : GL_BGR;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    NoteTextureWrite(static_cast<GLuint>(bound));
    ClearGlErrors();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL takes rows in one order only and a call per row costs far more than
    // the row itself, so the rows go turned over in blocks small enough to
    // stay in the cache between the copy and the upload.
    constexpr std::size_t BlockBytes = 256 * 1024;
    const std::size_t row = static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel);
    const int rowsPerBlock = static_cast<int>(std::clamp<std::size_t>(BlockBytes / row, 1, static_cast<std::size_t>(h)));
    static thread_local std::vector<std::uint8_t> block;
    block.resize(row * static_cast<std::size_t>(rowsPerBlock));
    for (int top = h - 1; top >= 0; top -= rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, top + 1);
        for (int k = 0; k < rows; ++k)
            std::memcpy(block.data() + row * static_cast<std::size_t>(k), picture.ScanLine(top - k), row);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, texHeight - 1 - top, w, rows, format, GL_UNSIGNED_BYTE, block.data());
    }
    return glGetError() == GL_NO_ERROR;
}
