#pragma once
// A save dialog whose refusal of a name closes it is opened again.
#include <QString>

#include <functional>

// Opens a save dialog through ask, with the refusal it is given, again and
// again while refuse refuses the chosen name (and says why), until the user
// chooses a name refuse accepts or cancels. The name; empty when cancelled.
inline QString AskAgainWhileRefused(
    const std::function<QString(const std::function<bool(const QString&)>& refuse)>& ask,
    const std::function<bool(const QString&)>& refuse)
{
    for (;;) {
        bool refused = false;
        const QString name = ask([&refused, &refuse](const QString& chosen) {
            refused = refuse(chosen);
            return refused;
        });
        if (!refused)
            return name;
    }
}
