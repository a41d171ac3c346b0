/*
 * Turns SIGTERM into a call on the event loop: the handler only writes a byte to a non-blocking
 * pipe, and a notifier on the read end drains it and runs the callback. The pipe is global because
 * the handler gets no object.
 */
#include "TermSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace krv {

namespace {

int gPipe[2] = {-1, -1};

void OnSigterm(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &c, 1);
}

}  // namespace

TTermSignal::TTermSignal(std::function<void()> onTerm, QObject* parent)
    : QObject(parent), fOnTerm(std::move(onTerm)) {
    // Without a pipe no handler is installed, and SIGTERM keeps its default action.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        if (fOnTerm) fOnTerm();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

TTermSignal::~TTermSignal() {
    ::signal(SIGTERM, SIG_DFL);
    delete fNotifier;
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace krv
