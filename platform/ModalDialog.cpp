#include "platform/ModalDialog.h"

namespace {
ScriptedDialogs* g_dialogs = nullptr;
} // namespace

ScriptedDialogs::ScriptedDialogs() { g_dialogs = this; }
ScriptedDialogs::~ScriptedDialogs()
{
    if (g_dialogs == this)
        g_dialogs = nullptr;
}

int ExecModal(QDialog& dialog)
{
    if (!g_dialogs)
        return dialog.exec();
    ScriptedDialogs* script = g_dialogs;
    script->Shown.push_back(dialog.windowTitle());
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (!script->Answers.isEmpty()) {
        // Taken before it runs: the answer may open a dialog of its own.
        const std::function<void(QDialog&)> answer = script->Answers.takeFirst();
        answer(dialog);
    }
    dialog.hide();
    return dialog.result();
}
