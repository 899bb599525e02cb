/*
 * Picks window and video sizes from fixed presets by comparing them with the screen. The default
 * size needs a screen strictly larger than the preset, while the reference size accepts an exact
 * fit. The window size starts from that reference and steps down when its width reaches the
 * screen's.
 */
#include "enhanced/WizardWindowSize.h"

namespace {

bool LargerBothWays(QSize screen, int w, int h)
{
    return screen.width() > w && screen.height() > h;
}

bool AtLeast(QSize screen, int w, int h)
{
    return screen.width() >= w && screen.height() >= h;
}

} // namespace

bool IsWideScreenRatio(QSize screen)
{
    // Keeps a zero width out of the division; 1920 x 1080 gives 0.5625 and passes, 1920 x 1200
    // gives 0.625 and does not.
    if (screen.width() <= 0 || screen.height() <= 0)
        return false;
    const double r = static_cast<double>(screen.height()) / screen.width();
    return r >= 0.5525 && r <= 0.5725;
}

QSize DefaultWizardWindowSize(QSize screen, QSize designed)
{
    if (screen.width() <= 0 || screen.height() <= 0)
        return designed;
    if (IsWideScreenRatio(screen)) {
        // Largest first, and strictly larger: a 1600 x 900 screen gets 1280 x 720.
        if (LargerBothWays(screen, 1600, 900))
            return {1600, 900};
        if (LargerBothWays(screen, 1280, 720))
            return {1280, 720};
    } else {
        if (LargerBothWays(screen, 1280, 960))
            return {1280, 960};
        if (LargerBothWays(screen, 960, 720))
            return {960, 720};
    }
    return designed;
}

QSize AspectRatioReferenceSize(bool fourByThree, bool video, bool scaleFor2160P, QSize screen)
{
    if (video) {
        if (fourByThree)
            return scaleFor2160P ? QSize(2880, 2160) : QSize(1440, 1080);
        return scaleFor2160P ? QSize(3840, 2160) : QSize(1920, 1080);
    }
    QSize size;
    if (fourByThree) {
        size = {960, 720};
        if (AtLeast(screen, 1600, 1200))
            size = {1600, 1200};
        else if (AtLeast(screen, 1280, 960))
            size = {1280, 960};
    } else {
        size = {1024, 576};
        if (AtLeast(screen, 1920, 1080))
            size = {1920, 1080};
        else if (AtLeast(screen, 1600, 900))
            size = {1600, 900};
        else if (AtLeast(screen, 1280, 720))
            size = {1280, 720};
    }
    return size;
}

QSize AspectRatioWindowSize(bool fourByThree, bool video, bool scaleFor2160P, QSize screen)
{
    const QSize size = AspectRatioReferenceSize(fourByThree, video, scaleFor2160P, screen);
    if (video || size.width() < screen.width())
        return size;
    // A window must leave room for its frame: one preset smaller.
    struct Step {
        int FromWidth;
        QSize To;
    };
    static const Step steps43[] = {{1600, {1280, 960}}, {1280, {960, 720}}, {960, {800, 600}}};
    static const Step steps169[] = {{1920, {1600, 900}}, {1600, {1280, 720}}, {1280, {1024, 576}}};
    // Both tables need the same length, or the conditional would yield pointers, which a range for
    // cannot walk. On a screen 1920 wide, 1920 steps to 1600 x 900; 1024 has no entry and stays.
    for (const Step& s : fourByThree ? steps43 : steps169)
        if (s.FromWidth == size.width())
            return s.To;
    return size;
}
