/*
 * Fits a screen position to the scroll mode; a mode other than the two vertical ones is treated as
 * horizontal.
 */
#include "dialogmodels/ScrollDialogValues.h"

int ScrollPositionForMode(int mode, int position)
{
    const bool vertical = mode == ScrollTopToBottom || mode == ScrollBottomUp;
    if (vertical && (position == ScrollAtTop || position == ScrollAtBottom))
        return ScrollAtRight;
    if (!vertical && (position == ScrollAtLeft || position == ScrollAtRight))
        return ScrollAtBottom;
    return position;
}
