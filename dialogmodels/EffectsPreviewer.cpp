/*
 * Plays one photo in an endless show, hold and hide cycle on a slide engine. Start must succeed
 * first, since it creates and binds the engine, and ChoosePhoto must then prepare a picture before
 * a cycle can begin. Tick, called repeatedly, starts a cycle once the play clock reaches
 * NextStartMs and draws one frame. Stop releases the engine, after which the other calls do
 * nothing until the next Start.
 */
#include "dialogmodels/EffectsPreviewer.h"

#include "enhanced/BackgroundMedia.h"
#include "enhanced/WizardPreviewRules.h"
#include "enhanced/WizardSettings.h"
#include "gl/qzSlideClass.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

int PreviewDurationMs(const QString& text)
{
    // The list writes " s" after a duration; older lists wrote " 秒". Only
    // the number counts, so "11 s" is eleven seconds, not one.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double seconds = QLocale::c().toDouble(match.captured(1), &ok);
    // The cap keeps the result inside an int: 2000000 seconds are 2000000000 ms.
    if (!ok || !std::isfinite(seconds) || seconds > 2.0e6)
        return 0;
    return static_cast<int>(DelphiRound(static_cast<long double>(seconds) * 1000));
}

QString PreviewAnimationErrorText(const QString& fileName)
{
    return QStringLiteral("动画文件：") + fileName + QStringLiteral(" 格式非法！载入动画失败！");
}

TEffectsPreviewer::TEffectsPreviewer(TqzPlayClock* clock) : clock_(clock ? clock : &PlayClock()) {}

TEffectsPreviewer::~TEffectsPreviewer()
{
    Stop();
}

bool TEffectsPreviewer::Start(GlTarget& target, const TWizardSettings& s, QString* backgroundError)
{
    PreviewEngine = std::make_unique<TqzSlideClass>(clock_);
    TqzSlideClass& engine = *PreviewEngine;
    if (!engine.InitRender(target, false)) {
        ErrorText = engine.ErrorText;
        // Dropping the engine here makes later calls take their no-engine exit.
        PreviewEngine.reset();
        return false;
    }
    // The percentage is held to 0..100, so the photo area never exceeds the render size: 80 of
    // 1024 pixels gives 819.
    const long double share = std::clamp(s.SpinEdit3, 0, 100) / 100.0L;
    engine.PhotoAreaWidth = static_cast<int>(DelphiRound(share * engine.RenderWidth));
    engine.PhotoAreaHeight = static_cast<int>(DelphiRound(share * engine.RenderHeight));
    try {
        TPreviewBackground plan = PlanPreviewBackground(s, QFileInfo(s.Edit4).isFile());
        SetBackgroundColors(engine, plan);
        if (plan.LoadPicture) {
            QString error;
            if (!LoadBkimage(s.Edit4, plan.Color, &error) && backgroundError)
                *backgroundError = error;
            plan.Type = 5;   // the picture tiled
        }
        engine.BackType = plan.Type;
        engine.SetupBackground();
    } catch (...) {
        // The previewer plays over whatever background it got.
    }
    NextStartMs = 0;
    return true;
}

bool TEffectsPreviewer::LoadBkimage(const QString& fileName, TColor backColor, QString* errorText)
{
    if (!PreviewEngine)
        return false;
    switch (LoadBackgroundPicture(*PreviewEngine, fileName, backColor)) {
    case TBackgroundLoad::Loaded:
        return true;
    case TBackgroundLoad::Unreadable:
        if (errorText)
            *errorText = PreviewAnimationErrorText(fileName);
        return false;
    // Here errorText stays untouched, so the caller gets false without a message.
    case TBackgroundLoad::Failed:
    case TBackgroundLoad::NotPicture:
        break;
    }
    return false;
}

bool TEffectsPreviewer::ChoosePhoto(int index, const QByteArray& jpeg)
{
    if (!PreviewEngine || !PreviewEngine->IsBound())
        return false;
    // CurrentPhoto changes only after both steps succeed, so a failure keeps the previous index.
    if (!PreviewEngine->PreparePic(jpeg) || !PreviewEngine->UploadPic()) {
        ErrorText = PreviewEngine->ErrorText;
        return false;
    }
    CurrentPhoto = index;
    return true;
}

void TEffectsPreviewer::Tick(const QString& appearText, const QString& hideText, const std::function<void()>& onFrame)
{
    if (!PreviewEngine || !PreviewEngine->IsBound())
        return;
    TqzSlideClass& engine = *PreviewEngine;
    if (engine.PicPrepared()) {
        const std::int32_t now = clock_->GetPlayMs(0);
        // A negative NextStartMs forces a cycle at once. With now 5000, 1500 ms to appear and 2000
        // ms to hide, the photo is in by 6500, holds to 7500 and is gone at 9500, when the next
        // cycle is due.
        if (NextStartMs < 0 || now >= NextStartMs) {
            const std::int32_t a = PreviewDurationMs(appearText);
            const std::int32_t h = PreviewDurationMs(hideText);
            engine.ShowNextPic(CurrentEffect, CurrentEffect, now, now + a, now + a + PreviewHoldMs,
                               now + a + PreviewHoldMs + h, static_cast<float>(Scaling / 100.0), now,
                               a + PreviewHoldMs, 1.0f, false);
            NextStartMs = clock_->GetPlayMs(0) + a + PreviewHoldMs + h;
        }
    }
    // Drawn even when no photo is prepared or no cycle is due.
    engine.RenderFrame(onFrame);
}

void TEffectsPreviewer::Stop()
{
    if (PreviewEngine) {
        // The binding is released while the engine still exists. A second call finds no engine and
        // does nothing.
        PreviewEngine->FreeRender();
        PreviewEngine.reset();
    }
}
