#pragma once
// Puts a background picture or animation file into a presentation engine:
// the one loader of the wizard's preview and the effects previewer.
#include "platform/DelphiMath.h"

#include <QString>

class TqzSlideClass;
struct TPreviewBackground;

enum class TBackgroundLoad {
    Loaded,       // the engine's background was replaced
    Unreadable,   // the file could not be read as its kind; the background is kept
    Failed,       // the engine refused the frames
    NotPicture,   // no picture or animation kind (videos and others)
};

// By lower-case extension: a GIF (one frame still, several animated over
// backColor), a ".bmpex" stream, or a ".bmp"/".jpg" picture that is a sheet
// of frames when its name declares name_WxH[_delay].
TBackgroundLoad LoadBackgroundPicture(TqzSlideClass& engine, const QString& fileName, TColor backColor);

// Sets the engine's clear colour to the plan's colour and, for a gradient
// plan, the four corners (opaque). The background type and picture are the
// caller's, who then calls SetupBackground.
void SetBackgroundColors(TqzSlideClass& engine, const TPreviewBackground& plan);
