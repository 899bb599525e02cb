#pragma once
// Every message box of the program goes through here: the caption is always the
// application title. Tests install a responder first so that no modal box blocks
// them and every text shown can be checked.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };
// The button Enter presses: the toolkit's (the first of Ok and Yes), or No
// for a question whose Yes loses something.
enum class MsgDefault { Toolkit, No };

MsgResult ShowMessage(QWidget* owner, const QString& text, MsgIcon icon = MsgIcon::Information,
                      MsgButtons buttons = MsgButtons::Ok, MsgDefault defaultButton = MsgDefault::Toolkit);
// The same, from the writer of an output (a TWriter of WriteFailure.h, as a
// number): the log of a scripted responder keeps which writer spoke.
MsgResult ShowWriterMessage(int writer, QWidget* owner, const QString& text, MsgIcon icon,
                            MsgButtons buttons = MsgButtons::Ok, MsgDefault defaultButton = MsgDefault::Toolkit);

// A message with no owner window, from any thread: work on another thread
// hands it to the main thread, which shows it when it next handles events.
void ShowMessageFromAnyThread(const QString& text, MsgIcon icon);

// The caption of every box and of the application ("Quorvel Zeviz Udova Vavud").
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// One message as it was shown.
struct ShownMessage {
    QString Text;
    MsgIcon Icon;
    MsgButtons Buttons;
    int Writer = -1;  // the writer that reported a failure, else -1
    MsgDefault Default = MsgDefault::Toolkit;
};

// A scripted responder: while one is installed, no box is shown; each message is
// logged and answered with the next queued answer (or the default answer of its
// buttons: Ok, Ok, Yes, Yes). Installing replaces any previous responder; the
// destructor removes it.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void Queue(MsgResult answer) { Answers.push_back(answer); }
    QList<ShownMessage> Shown;
    QList<MsgResult> Answers;
    // Called as each message is shown, before it is answered: what stands
    // under the box can be read then.
    std::function<void(const ShownMessage&)> OnShown;
};
