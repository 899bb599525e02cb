#pragma once
// How the album renderer draws the frames of a video export, as the video
// page's settings ask.
class TWizardSettings;

struct TVideoRenderQuality {
    bool MemorySaving = false;    // "Use memory-saving mode": layer textures at the picture's own size
    bool NearestFilter = false;   // the texture quality 'Clear': nearest-neighbour instead of linear
    bool AntiAlias = false;       // "Anti-aliasing": multisampled frames
};

TVideoRenderQuality VideoRenderQualityFrom(const TWizardSettings& settings);
