#pragma once
// The effects previewer's loop without widgets: one photo of the album comes
// in with the chosen effect, stays a second, leaves with the same effect and
// starts again, over the album's background. The form binds it to its panel;
// tests bind it to an offscreen target on a frozen clock.
#include "gl/PlayClock.h"
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class GlTarget;
class TqzSlideClass;
class TWizardSettings;

// The number of show and hide effects the list offers ("Effect 1" ..).
inline constexpr int PreviewEffectCount = 556;
// How long a photo stays between its show and its hide.
inline constexpr int PreviewHoldMs = 1000;

// Milliseconds of a duration text of the playback list ("1.5 s", "2 秒"): its
// leading decimal number (C locale), whatever unit follows; 0 when it starts
// with no number.
int PreviewDurationMs(const QString& text);

// The message of an animation that cannot be read.
QString PreviewAnimationErrorText(const QString& fileName);

class TEffectsPreviewer {
public:
    // clock: the play clock of the engine; the process's clock when nullptr.
    explicit TEffectsPreviewer(TqzPlayClock* clock = nullptr);
    ~TEffectsPreviewer();
    TEffectsPreviewer(const TEffectsPreviewer&) = delete;
    TEffectsPreviewer& operator=(const TEffectsPreviewer&) = delete;

    std::unique_ptr<TqzSlideClass> PreviewEngine;
    int CurrentEffect = 0;    // effect id of the next cycle
    int CurrentPhoto = 0;     // album photo being played
    int NextStartMs = 0;      // play time at which the next cycle starts
    int Scaling = 100;        // percent; 0 lets the engine choose

    // Binds the engine to target (window mode) and sets the photo area and the
    // background from the wizard's settings. Background errors leave the other
    // settings; an unreadable animation sets backgroundError. False with
    // ErrorText when the engine cannot be bound.
    bool Start(GlTarget& target, const TWizardSettings& settings, QString* backgroundError = nullptr);
    // Puts a background picture or animation into the engine (".gif", ".bmpex",
    // ".bmp", ".jpg" sheets or pictures); false with errorText for a file
    // that cannot be read, false quietly for other kinds.
    bool LoadBkimage(const QString& fileName, TColor backColor, QString* errorText = nullptr);
    // Prepares album photo index from its JPEG bytes, at once; the running
    // cycle keeps its timing, so the photo shows from the next cycle.
    bool ChoosePhoto(int index, const QByteArray& jpeg);
    // One tick: a new cycle when one is due (appear and hide durations of the
    // current photo as the playback list shows them), then one frame.
    // onFrame runs while the finished frame can still be read.
    void Tick(const QString& appearText, const QString& hideText, const std::function<void()>& onFrame = {});
    // Releases the engine's binding.
    void Stop();

    QString ErrorText;

private:
    TqzPlayClock* clock_;
};
