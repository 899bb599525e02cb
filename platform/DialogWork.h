#pragma once
// Work that a dialog starts ends with the dialog.
//
// TBusyCursor shows the application's wait cursor for as long as it lives,
// however the work ends (a return, an exception, the dialog freed).
//
// TDialogWork ties work done for a dialog to it: from its construction until
// it is destroyed, closing the dialog (its Close or Exit button, Esc and the
// title bar all end it through done) or freeing the dialog calls Stop once,
// and Closed() then tells the work's caller that nobody is there to tell about
// the outcome. Work that handles events while it runs (a loop that pumps them,
// a program run that does) creates one on its stack; work on a thread of its
// own has its owner (the worker) hold one.
#include "platform/OutputStop.h"

#include <QMetaObject>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;

// What a work closed after it had put its files in place says, once the
// closing is over: that it had ended, and the files it wrote.
void TellWorkEnded(const QStringList& written);

// The stop of an output made on a window's thread: the events waiting there
// (a Close clicked as the work ended) are handled, then stopped is asked.
TOutputStop WindowStop(std::function<bool()> stopped);

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool Set = false;
};

class TDialogWork {
public:
    // dialog may be null (work for no dialog: never closed). With busyCursor
    // the wait cursor shows while this lives.
    explicit TDialogWork(QDialog* dialog, std::function<void()> stop = {}, bool busyCursor = false);
    ~TDialogWork();
    TDialogWork(const TDialogWork&) = delete;
    TDialogWork& operator=(const TDialogWork&) = delete;

    // The dialog was closed or freed since this was made.
    bool Closed() const { return State->Closed; }
    // The stop of the work's output: the events waiting on this thread (a
    // Close clicked as the work ended) are handled, then Closed() is asked.
    TOutputStop OutputStop() const;
    // Once the work is over, before its own end is told: the events waiting
    // on this thread (a Close clicked as the work ended) are handled, and
    // true when the dialog has been closed. The files the work had put in
    // place (kept; none when it had not) then stay, and the user is told so
    // (TellWorkEnded) in place of the work's own end, which is left out.
    bool ClosedAtEnd(const QStringList& kept) const;

private:
    struct Shared {
        bool Closed = false;
        std::function<void()> Stop;
    };
    std::shared_ptr<Shared> State;
    QMetaObject::Connection OnFinished;
    QMetaObject::Connection OnDestroyed;
    std::unique_ptr<TBusyCursor> Cursor;
};
