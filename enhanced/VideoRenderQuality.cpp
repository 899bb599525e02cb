/*
 * Copies two check boxes and the texture quality choice into plain switches.
 */
#include "enhanced/VideoRenderQuality.h"

#include "enhanced/WizardSettings.h"

namespace {
// The entries of the texture quality list.
constexpr int TextureQualityClear = 2;
}  // namespace

TVideoRenderQuality VideoRenderQualityFrom(const TWizardSettings& settings)
{
    TVideoRenderQuality q;
    q.MemorySaving = settings.CheckBox46;
    // Any other entry, or no selection, leaves linear filtering.
    q.NearestFilter = settings.ComboBox29.ItemIndex == TextureQualityClear;
    q.AntiAlias = settings.CheckBox45;
    return q;
}
