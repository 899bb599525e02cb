#include "enhanced/EnhancedTables.h"

#include "platform/DelphiMath.h"

std::int32_t PackPos(double x, double y)
{
    return PackPosThousandths(static_cast<int>(DelphiRound(static_cast<long double>(x) * 1000)),
                              static_cast<int>(DelphiRound(static_cast<long double>(y) * 1000)));
}

QString TimingText(int index)
{
    if (index == TimingAtStart)
        return QStringLiteral("When start playing");
    if (index < TimingAtStart || index == TimingCustom)
        return QStringLiteral("Specify a custom time");
    const int photoNumber = (index - 2) / 2 + 1;
    return QStringLiteral("When the ") + QString::number(photoNumber)
        + ((index % 2 == 0) ? QStringLiteral("th photo appear") : QStringLiteral("th photo disappear"));
}

QStringList TimingList(int photoCount)
{
    QStringList list;
    list.reserve(2 + 2 * std::max(0, photoCount));
    for (int i = 0; i < 2 + 2 * std::max(0, photoCount); ++i)
        list.append(TimingText(i));
    return list;
}
