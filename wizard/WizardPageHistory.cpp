/*
 * Keeps a path edit and its history combo box showing the same text, and fills the combo from the
 * list stored under its object name. TieFileHistory connects the two once; after that a change in
 * either reaches the other. AddFileEditHistory stores the shown path and, when that succeeds,
 * reloads the list through LoadFileEditHistory.
 */
#include "wizard/WizardPageHistory.h"

#include "enhanced/WizardHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

void LoadFileEditHistory(QComboBox* combo)
{
    if (!combo)
        return;
    const QString shown = combo->currentText();
    // Without this, clearing and refilling would send text changes through the tie and overwrite
    // the path edit.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(LoadFileHistory(combo->objectName()));
    combo->setEditText(shown);
}

void AddFileEditHistory(QComboBox* combo)
{
    if (!combo)
        return;
    if (AddFileHistory(combo->objectName(), combo->currentText()))
        LoadFileEditHistory(combo);
}

void TieFileHistory(QLineEdit* edit, QComboBox* combo, std::function<void()> chosen)
{
    if (!edit || !combo)
        return;
    edit->setReadOnly(true);
    // An editable combo shows any path, also one that is not (yet) in its
    // history; its read-only line takes no keys, so entries can only be chosen.
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditText(edit->text());
    // The comparison in both handlers ends the exchange: a side that already shows the text sets
    // nothing.
    QObject::connect(edit, &QLineEdit::textChanged, combo, [combo](const QString& text) {
        if (combo->currentText() != text)
            combo->setEditText(text);
    });
    QObject::connect(combo, &QComboBox::currentTextChanged, edit, [edit](const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    });
    // activated also fires when the same entry is picked again, so chosen runs even if the path
    // did not change.
    QObject::connect(combo, &QComboBox::activated, combo, [edit, combo, chosen = std::move(chosen)](int) {
        if (edit->text() != combo->currentText())
            edit->setText(combo->currentText());
        if (chosen)
            chosen();
    });
}
