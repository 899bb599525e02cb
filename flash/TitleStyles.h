#pragma once
// The text effects the Flash wizard's title page offers: layer-style files
// (".style") of the program's "文字特效" folder, then those of the outside
// image editor's "LayerStyle" folder whose names contain "文字".
#include <QString>
#include <QStringList>

// The image editor's program as it registered itself; "" when it did not.
QString ImageEditorProgram();

// The entries' names (file names without extension), the program's folder
// first, each folder in listing order. editorProgram may be "".
QStringList TitleStyleNames(const QString& programFolder, const QString& editorProgram);

// The style file of an entry: the program's own of that name when it exists,
// else the editor's; "" when neither exists.
QString TitleStyleFile(const QString& name, const QString& programFolder, const QString& editorProgram);
