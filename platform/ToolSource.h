#pragma once
// A tool that reads a source file and writes an output checks its source
// before it asks where to write: a source it will not read is named over the
// tool, after the tool's own text, with the reason, and no save dialog comes;
// the tool stays open with the user's choices, to pick another.
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// Why a tool will not read a source; an empty File: it reads them all.
struct TSourceRefusal {
    QString Text;    // the tool's own words
    QString File;
    QString Reason;  // "" when there is none to give
    bool Refused() const { return !File.isEmpty(); }
};

// The system's reason a source cannot be opened for reading ("it cannot be
// read" when the system gives none); "" when it can.
QString SourceOpenProblem(const QString& file);

// The tool's own text, then on a line of its own the file and the reason
// (what the text says of them already is not said again).
QString SourceRefusedText(const QString& text, const QString& file, const QString& reason);

// Shows a refusal over owner as an error; true when there was one.
bool RefuseSource(QWidget* owner, const TSourceRefusal& refusal);

// What chooseOutput answers once check has refused no source; "" without
// asking when it refused one, which is shown over owner first.
QString ChooseOutputAfterSource(QWidget* owner, const std::function<TSourceRefusal()>& check,
                                const std::function<QString()>& chooseOutput);

// What a tool's Browse does with the file chosen as its source: a file the
// tool refuses is named over owner with the reason and the field keeps the
// source chosen before, so a good choice is never lost to a bad one; any
// other file goes into the field. True when the file was taken.
bool TakeChosenSource(QWidget* owner, QLineEdit* field, const QString& file, const TSourceRefusal& refusal);
