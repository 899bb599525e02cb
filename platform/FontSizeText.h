#pragma once
// Font size texts as the size lists offer them: a number of points or one of
// the Chinese size names.
#include <QString>

// The font height of a size text: a Chinese size name gives a negative pixel
// height ("初号" -56, "小初" -48, "一号" -35, "小一" -32, "二号" -29, "小二" -24,
// "三号" -21, "小三" -20, "四号" -19, "小四" -16, "五号" -14, "小五" -12,
// "六号" -10, "小六" -9, "七号" -7, "八号" -7); any other text the number its
// leading digits form (leading blanks skipped), or -12 when that is 0.
// Negative results are character heights in pixels, positive ones points.
int GetFontSizeEx(const QString& text);
