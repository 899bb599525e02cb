#pragma once
// A new file of ours under the first free one of several names.
#include <QString>

#include <functional>

// The first of the names nameOf(0), nameOf(1), ... (at most tries) that
// CreateFileExclusive makes; "" when none, reason then getting the system's
// words. A folder that takes no file takes no other name either: the first
// failure other than a name taken ends the search.
QString CreateFreeFile(const std::function<QString(int n)>& nameOf, int tries, QString* reason = nullptr);
