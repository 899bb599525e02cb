#pragma once
// The rules every paged wizard keeps from its first page to its last, kept in
// one place: each wizard's one page switch calls WizardPageShown, and so does
// the code that first shows a page.
#include <QList>

class QDialog;
class QPushButton;
class QWidget;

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
// The keys. Keys on a control in sight that the user put there stay (the Next
// button pressed, a field of the page). Keys on a control out of sight (on
// the page just hidden), or handed on by the toolkit to the next control in
// the tab order because the one holding them was hidden (Cancel, after Next
// went on the last page), or given by the toolkit to a page's first button
// when the window opens, move to the page's first field, or, on a page
// without fields, to goesOn.
//
// Enter. With the keys on goesOn, Enter presses it; on any other button (a
// browse button, Previous, Cancel) it does nothing, and no button is the
// window's default, so Enter typed into a field (a title, a row being
// edited) presses none; only a goesOn the form itself made its default stays
// the default on its page. So Enter goes on or finishes, or does nothing; it
// never opens a chooser and never cancels.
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
