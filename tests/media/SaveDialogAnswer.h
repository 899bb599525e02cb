#pragma once
// Answers the next save dialog as the user does: the whole name of file is
// typed into its name box and the dialog is accepted.
#include "tests/TestSupport.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <memory>

inline void SaveAsInNextDialog(const QString& file)
{
    OnNextModalWidget(
        [file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(file);
            static_cast<QDialog*>(dialog)->accept();
            // A name the tool refuses leaves the dialog open: the user cancels.
            if (dialog->isVisible())
                dialog->reject();
            return true;
        },
        ModalTries);
}

// While it lives, a save dialog that opens is cancelled and counted: for a
// command the user expects to be refused before any name is asked for.
class UnexpectedSaveDialog {
public:
    UnexpectedSaveDialog()
    {
        OnNextModalWidget(
            [state = state_](QWidget* modal) {
                if (state->gone)
                    return true;
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return false;
                state->opened = true;
                dialog->reject();
                return true;
            },
            ModalTries);
    }
    ~UnexpectedSaveDialog() { state_->gone = true; }
    UnexpectedSaveDialog(const UnexpectedSaveDialog&) = delete;
    UnexpectedSaveDialog& operator=(const UnexpectedSaveDialog&) = delete;
    bool Opened() const { return state_->opened; }

private:
    struct State {
        bool gone = false;
        bool opened = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
