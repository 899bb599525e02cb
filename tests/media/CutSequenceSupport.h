#pragma once
// What the cutters' sequences share: the marks a cut accepts, the steps that
// set them, and the promise that a cut writes its clip and nothing else.
#include "tests/media/UserSequence.h"

#include <QDir>
#include <QSpinBox>
#include <QStringList>

#include <vector>

// The marks a cut of a source of lengthMs accepts: the start before the end
// and before the source's end, the end at most the length rounded half up.
inline bool MarksFit(int start, int end, int lengthMs)
{
    return start < end && start * 1000 < lengthMs && end <= (lengthMs + 500) / 1000;
}

// The step that sets a mark (start or end) to one of values; it ends the
// moment just after a source was chosen.
inline TUserStep SetMarkStep(const char* name, TUserSequence& seq, QSpinBox* mark, const std::vector<int>& values,
                             bool& justChosen)
{
    return {name, 2, {}, [&seq, mark, values, &justChosen] {
                justChosen = false;
                mark->setValue(seq.PickOf(values));
                return mark->text();
            }};
}

// "" while the folder holds just the files written (hidden ones too), else
// what it holds.
inline QString OutputFolderProblem(const QString& folder, QStringList written)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    written.sort();
    return files == written ? QString() : "the output folder holds " + files.join(", ");
}
