#pragma once
// A click outside an open popup menu: on this desktop it only closes the
// menu, and the button the user clicked never hears of it. A menu that a
// dialog drops down beside its own buttons (a preset menu next to "Ok") hands
// such a click on to what lies under it, as the desktop the program was made
// for does, so that no click of the user's is lost.
class QMenu;

// From now on a press outside menu closes it and reaches the widget under the
// pointer, and so does the release that follows: a button clicked while the
// menu was open is clicked.
void PassClicksOutside(QMenu* menu);
