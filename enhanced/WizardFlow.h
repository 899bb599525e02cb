#pragma once
// The steps of the enhanced album wizard: the panel of each step, its title in
// each of the wizard's three modes, and the order in which the steps follow
// one another. The form shows one panel at a time and walks this table; what
// the table says holds without the form too.
#include <QString>

#include <vector>

// What the wizard makes. The form keeps the mode as its own Tag (100 for a
// video) and the generate button's Tag (1 for a screensaver).
enum class TWizardMode { Exe, Screensaver, Video };

inline constexpr int WizardVideoTag = 100;
inline constexpr int WizardScreensaverTag = 1;
TWizardMode WizardModeOf(int formTag, int generateButtonTag);

// The page panels are BkPanel1 to BkPanel15; a page is named by its number.
// BkPanel10 (the older scene settings) is in no mode's flow.
inline constexpr int WizardPanelCount = 15;
// "BkPanel" + n.
QString WizardPanelName(int panel);

// The pages of a mode in the order the wizard walks them.
std::vector<int> WizardPageFlow(TWizardMode mode);
// The title of the page in the mode; "" for a page the mode skips.
QString WizardPageTitle(int panel, TWizardMode mode);
// The page after or before panel in the mode's flow; 0 past either end and
// for a page the mode skips.
int NextWizardPage(int panel, TWizardMode mode);
int PreviousWizardPage(int panel, TWizardMode mode);

// The form's caption in the mode.
QString WizardCaption(TWizardMode mode);
