#pragma once
// The media boxes of the wizard's pages: a read-only path edit lies under a
// combo box that lists the last files chosen in it (kept per box in the
// registry, WizardHelpers.h). Each of the two shows what the other shows, and
// the combo can only be chosen from, never typed into.
#include <functional>

class QComboBox;
class QLineEdit;

// Fills the combo with the history named by its objectName; the text it
// shows stays as it was.
void LoadFileEditHistory(QComboBox* combo);
// Puts the combo's text first in its history (when it names an existing
// file) and reloads the combo. Errors are swallowed.
void AddFileEditHistory(QComboBox* combo);
// Ties the path edit and the combo together: whenever one shows another text
// than the other, the other takes it. chosen runs after the user picked an
// entry of the combo (the page reloads its preview then).
void TieFileHistory(QLineEdit* edit, QComboBox* combo, std::function<void()> chosen = {});
