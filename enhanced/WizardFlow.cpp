/*
 * Holds the wizard's steps in one table and answers every question about order and titles from it.
 * A step belongs to a mode exactly when it has a title for that mode, so WizardPageFlow filters
 * the rows by TitleOf, and the next and previous lookups search that filtered list. Nothing is
 * stored between calls: the caller passes the current panel and mode each time.
 */
#include "enhanced/WizardFlow.h"

#include <algorithm>
#include <iterator>

namespace {

// One step: its panel and its title in each mode (nullptr: the mode skips it).
// A video carries its music on the video page, so the music page is skipped
// there, as the loading animation and the EXE page are.
struct PageRow {
    int Panel;
    const char* Exe;
    const char* Screensaver;
    const char* Video;
};

// Row order is the walking order, not the panel number: 11 comes before 9, and 15 before 12. Step
// numbers are part of the titles, so adding or removing a step means renumbering the later titles
// of each mode it touches. A \x escape takes in every hex digit after it; "\x9ASet" works because
// S is not one, but a title starting with A to F would need a split literal.
constexpr PageRow Pages[] = {
    {1, "Step 1: Set window size", "Step 1: Set window size", "Step 1: Set the video size"},
    {2, "Step 2: Set the loading animation", "Step 2: Set the loading animation", nullptr},
    {3, "Step 3: Set the caption", "Step 3: Set the caption", "Step 2: Set the caption"},
    {4, "Step 4: Set the start animation", "Step 4: Set the start animation", "Step 3: Set the start animation"},
    {5, "Step 5: Set album background", "Step 5: Set album background", "Step 4: Set album background"},
    {6, "Step 6: Set background music", "Step 6: Set background music", nullptr},
    {7, "Step 7: Playback settings", "Step 7: Playback settings", "Step 5: Playback settings"},
    {8, "Step 8: Set photo mask", "Step 8: Set photo mask", "Step 6: Set photo mask"},
    {11, "Step 9: Add embellishment", "Step 9: Add embellishment", "Step 7: Add embellishment"},
    {9, "Step 10: Photo name and description", "Step 10: Photo name and description",
     "Step 8: Photo name and description"},
    {15, "Step 11: Kara OK lyrics setting", "Step 11: Kara OK lyrics setting", "Step 9: Kara OK lyrics setting"},
    // The end animation's titles use the full-width colon.
    {12, "Step 12\xEF\xBC\x9ASet the end animation", "Step 12\xEF\xBC\x9ASet the end animation",
     "Step 10\xEF\xBC\x9ASet the end animation"},
    {13, "Step 13: Generate EXE", "Step 13: generate screensavers", nullptr},
    {14, nullptr, nullptr, "Step 11: Generate video"},
};

const char* TitleOf(const PageRow& row, TWizardMode mode)
{
    switch (mode) {
    case TWizardMode::Exe:
        return row.Exe;
    case TWizardMode::Screensaver:
        return row.Screensaver;
    case TWizardMode::Video:
        return row.Video;
    }
    // Reached only by a value outside the enum; callers then treat the page as skipped.
    return nullptr;
}

// The pointer refers to the static table, so it stays valid and must not be freed.
const PageRow* RowOf(int panel)
{
    const auto it =
        std::find_if(std::begin(Pages), std::end(Pages), [panel](const PageRow& r) { return r.Panel == panel; });
    return it == std::end(Pages) ? nullptr : &*it;
}

} // namespace

TWizardMode WizardModeOf(int formTag, int generateButtonTag)
{
    // The form's tag is tested first, so a video form stays a video whatever the button's tag
    // says.
    if (formTag == WizardVideoTag)
        return TWizardMode::Video;
    return generateButtonTag == WizardScreensaverTag ? TWizardMode::Screensaver : TWizardMode::Exe;
}

QString WizardPanelName(int panel)
{
    return QStringLiteral("BkPanel") + QString::number(panel);
}

std::vector<int> WizardPageFlow(TWizardMode mode)
{
    std::vector<int> flow;
    for (const PageRow& row : Pages)
        if (TitleOf(row, mode))
            flow.push_back(row.Panel);
    return flow;
}

QString WizardPageTitle(int panel, TWizardMode mode)
{
    const PageRow* row = RowOf(panel);
    const char* title = row ? TitleOf(*row, mode) : nullptr;
    // The titles are UTF-8 because of the full-width colon; a Latin-1 conversion would garble it.
    return title ? QString::fromUtf8(title) : QString();
}

int NextWizardPage(int panel, TWizardMode mode)
{
    const std::vector<int> flow = WizardPageFlow(mode);
    const auto it = std::find(flow.begin(), flow.end(), panel);
    // Covers both an unknown or skipped panel and the last page. 0 can stand for "none" because
    // panels count from 1. In video mode the page after 1 is 3, since 2 has no video title.
    if (it == flow.end() || std::next(it) == flow.end())
        return 0;
    return *std::next(it);
}

int PreviousWizardPage(int panel, TWizardMode mode)
{
    const std::vector<int> flow = WizardPageFlow(mode);
    const auto it = std::find(flow.begin(), flow.end(), panel);
    // The begin() test must come before std::prev, which may not step back from the first element.
    // In video mode the page before 14 is 12, as 13 is skipped.
    if (it == flow.end() || it == flow.begin())
        return 0;
    return *std::prev(it);
}

QString WizardCaption(TWizardMode mode)
{
    switch (mode) {
    case TWizardMode::Screensaver:
        return QStringLiteral("Make enhanced screensavers");
    case TWizardMode::Video:
        return QStringLiteral("Generating enhanced video");
    // Exe shares the final return, which also serves a value outside the enum.
    case TWizardMode::Exe:
        break;
    }
    return QStringLiteral("Generating enhanced EXE");
}
