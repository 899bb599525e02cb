#pragma once
// The program's modal option forms are run through here, so that tests can
// answer them the way they answer message boxes: while a ScriptedDialogs is
// installed, a form is shown without a modal loop and handed to the next
// queued answer, which sets its controls and presses its buttons.
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

// dialog.exec(), or the scripted answer; the dialog's result either way.
int ExecModal(QDialog& dialog);

class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // One answer a dialog, in the order they open; a dialog with no answer
    // left is cancelled.
    void Queue(std::function<void(QDialog&)> answer) { Answers.push_back(std::move(answer)); }
    QList<std::function<void(QDialog&)>> Answers;
    // The captions of the dialogs as they opened.
    QStringList Shown;
};
