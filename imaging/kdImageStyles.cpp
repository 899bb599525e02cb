// The layer style effects: each draws one effect of a layer into the target
// around the layer's own pixels (the compositor calls them in drawing order).
// Not drawn yet: every effect leaves the target as it is.
#include "imaging/kdImageVcl.h"

bool TkdImageVcl::DrawDropShadow(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawDropShadow32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawOuterGlow(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawOuterGlow32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStroke(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStroke32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeGradientOutside(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeGradientOutside32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawBevelBehind(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawBevelBehind32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawColorOverlay(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawColorOverlay32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawGradientOverlay(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawGradientOverlay32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawPatternOverlay(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawPatternOverlay32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawInnerShadow(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawInnerShadow32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawInnerGlow(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawInnerGlow32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeInside(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeInside32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeGradientInside(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawStrokeGradientInside32(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawBevel(Bitmap& /*target*/, int /*index*/) { return true; }
bool TkdImageVcl::DrawBevel32(Bitmap& /*target*/, int /*index*/) { return true; }
