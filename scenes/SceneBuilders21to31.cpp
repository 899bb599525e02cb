#include "scenes/SceneBuilders21to31.h"

#include "media/TempFiles.h"
#include "platform/DelphiMath.h"
#include "scenes/SceneBuilderKit.h"
#include "scenes/SceneDataFiles.h"

#include <QFile>

namespace {

enum class TSceneWriter { Cube, Stage };

// How a scene claims its photos: the playback row texts of every photo, then
// what changes in the last photo's row (null: nothing).
struct TSceneEventStyle {
    TSceneWriter Writer;
    TPlaybackTexts Rows;
    void (*LastRow)(TPlaybackRow& row, int count);
};

// Writes the scene's data file from PhotoIndex, records it with its start
// and end events and claims the photos. A file that cannot be written ends
// the scene with its message and nothing recorded.
bool BuildSceneEvents(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option,
                      const TSceneEventStyle& style)
{
    TRunSteps steps;
    steps.Layers = TRunSteps::TLayers::None;
    steps.Each = style.Rows;
    if (style.LastRow)
        steps.Finish = [&context, &style](const TSceneRun& run) {
            style.LastRow(context.Document.LV1[static_cast<std::size_t>(run.Last())], run.Count);
        };
    return RunScene(context, photoIndex, count, option, steps, [&](TSceneRun& run) {
        TSceneOption o = option;
        o.PicCnt = run.Count;
        QString fileName;
        int next = run.First;
        bool written = NewTempFileName(QStringLiteral(".tmp"), fileName);
        if (written)
            written = style.Writer == TSceneWriter::Cube ? WriteSceneFile(fileName, o, next, false)
                                                         : WriteStageFile(fileName, o, true, false, next);
        // The writer clips to the album's photo table; the scene claims what it wrote.
        if (written && next - run.First != run.Count)
            written = false;
        if (!written) {
            if (!fileName.isEmpty())
                QFile::remove(fileName);
            context.ErrorText = QString::fromLatin1(SceneFileFailedText);
            if (context.Message)
                context.Message(context.ErrorText);
            return false;
        }
        if (!context.AddSceneFile(fileName, run.First, run.Last(), option.Scene3DID)) {
            QFile::remove(fileName);
            return false;
        }
        return true;
    });
}

}  // namespace

bool CreateScene21(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option, {TSceneWriter::Cube, {"1 s", "1 s", "1 s"}, nullptr});
}

bool CreateScene24(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    // The photos turn in one after another, 1.69 s each, before they line up.
    return BuildSceneEvents(context, photoIndex, count, option,
                            {TSceneWriter::Stage, {"1 s", "1 s", "1 s"}, [](TPlaybackRow& row, int n) {
                                 row.ShowTM = QString::number(DelphiRound(n * 1690 / 1000.0L)) + QStringLiteral(" s");
                             }});
}

bool CreateScene25(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option, {TSceneWriter::Stage, {"1 s", "2 s", "1 s"}, nullptr});
}

bool CreateScene26(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option,
                            {TSceneWriter::Stage, {"1 s", "0.1 s", "0.2 s"},
                             [](TPlaybackRow& row, int) { row.HideTM = QStringLiteral("0.7 s"); }});
}

bool CreateScene27(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option,
                            {TSceneWriter::Stage, {"3 s", "1 s", "1 s"}, [](TPlaybackRow& row, int) {
                                 row.HideTM = QStringLiteral("2 s");
                                 row.Duration = QStringLiteral("6 s");
                             }});
}

bool CreateScene29(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option, {TSceneWriter::Stage, {"1 s", "1 s", "1 s"}, nullptr});
}

bool CreateScene31(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option)
{
    return BuildSceneEvents(context, photoIndex, count, option, {TSceneWriter::Stage, {"1 s", "1 s", "1 s"}, nullptr});
}
