#pragma once
// The rules every paged wizard keeps from its first page to its last, kept in
// one place: each wizard's one page switch calls WizardPageShown, and so does
// the code that first shows a page.
#include <QList>

class QDialog;
class QPushButton;
class QWidget;

// The buttons that walk a wizard: back (Previous), on (Next, or on the last
// page the one that finishes) and Cancel; a slot a page has no button for
// stays empty. A slot may hold several buttons the wizard shows one at a time
// in one place (Next, Complete and Generate video). Left: what stands on the
// row's left, away from the three (a template button, a status line, Stop).
struct WizardButtons {
    QList<QPushButton*> Previous;
    QList<QPushButton*> GoesOn;
    QList<QPushButton*> Cancel;
    QList<QWidget*> Left;
};

// Lays a wizard's buttons out on one row. With page a page of the wizard, the
// row stands right under it, in the layout that holds it, and is shown while
// the page is; with page the wizard's window, it is the one row the wizard
// keeps under all its pages, at the foot of the window's layout. Every slot
// stands at the same place on every row of the window: as wide as its widest
// button on any row, its room kept on a row without one, the rows as high as
// the highest; so Previous, Next and Cancel stay under the pointer from the
// first page to the last. An Alt+letter that one of these buttons in sight
// shares with another button of the page presses it: the walk keys work alike
// on every page (the other button is reached with Tab or the mouse).
QWidget* WizardButtonRow(QWidget* page, const WizardButtons& buttons);

// A wizard has just shown page `shown`, one of `pages` (every page the wizard
// shows in that one place, one at a time); goesOn is the button that goes on
// from it (Next, or the one that finishes on the last page; null when nothing
// goes on from there). From the first call on, for the wizard's window:
//
// One size. Every page gets the room the largest of them needs, so that the
// window keeps its size and place from the first page to the last and the
// buttons beside the pages stay under the pointer. When a page's contents
// change (a mode or a tick shows other controls), all pages get the room
// again; the window only ever grows.
//
// Alt+letters. An Alt+letter that no button in sight takes (its button hidden
// on this page, or disabled) does nothing: it types no letter into a field.
//
// The keys. Keys the user put on a control of the page shown stay there (a
// field being typed in when the page's controls change). Anywhere else (on
// the Next or Previous just pressed, on the page just hidden, handed on by
// the toolkit to the next control in the tab order, or given by the toolkit
// to a page's first button when the window opens) they move to the page's
// first field, or, on a page without fields, to goesOn. So on every wizard a
// new page starts with the keys in its first field, as when it opened.
//
// Enter. With the keys on goesOn, Enter presses it; on any other button (a
// browse button, Previous, Cancel) it does nothing, and no button is the
// window's default, so Enter typed into a field (a title, a row being
// edited) presses none; only a goesOn the form itself made its default stays
// the default on its page. So Enter goes on or finishes, or does nothing; it
// never opens a chooser and never cancels, and Enter after Next does nothing
// on every wizard: a second Enter never skips the page that just came.
void WizardPageShown(const QList<QWidget*>& pages, QWidget* shown, QPushButton* goesOn);

// A wizard without a Cancel button: Escape does nothing in it. The toolkit
// would close any dialog on Escape as if cancelled; such a wizard closes only
// by its own buttons or the window's close box.
void KeepOpenOnEscape(QDialog* wizard);

// Work that disables a wizard's buttons while it runs (a build, a save, a
// video) lets the toolkit hand the keys on to the next control in the tab
// order, Cancel as often as not. Every such path calls this once its buttons
// are back: the keys go back to started, the button that started the work,
// or, when that is out of sight or disabled, to page as WizardPageShown puts
// them. So Enter after the work's message presses that button again or does
// nothing; it never cancels the wizard.
void FocusAfterWork(QWidget* started, QWidget* page = nullptr);
