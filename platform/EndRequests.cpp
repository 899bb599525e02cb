#include "platform/EndRequests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnEndRequest(int signal)
{
    // Only async-signal-safe work here: the event loop hears of the request
    // through the pipe.
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
}

} // namespace

void EndEventLoopsOnEndRequests()
{
    if (wakeFds[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        // Not quit(): no window may refuse.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnEndRequest;
    sigemptyset(&action.sa_mask);
    // The next request takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : EndSignals)
        ::sigaction(s, &action, nullptr);
}
