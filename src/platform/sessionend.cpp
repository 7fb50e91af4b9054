#include "sessionend.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvalen {

namespace {

// The end the signal handler writes to; -1 while no SessionEnd exists.
std::atomic<int> g_writeEnd{-1};

void OnSignal(int signalNumber)
{
    // Only async-signal-safe calls here; the byte names the signal.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

/**
 * The process-wide side that every SessionEnd shares: one socket pair, one notifier and the two
 * handlers. It exists while at least one SessionEnd does.
 */
class SignalRelay : public QObject {
    Q_OBJECT
public:
    SignalRelay()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pair) != 0) {
            m_pair[0] = m_pair[1] = -1;
            qWarning("SessionEnd: no socket pair; SIGTERM and SIGHUP keep their own action");
            return;
        }
        m_notifier = new QSocketNotifier(m_pair[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SignalRelay::ReadSignals);
        g_writeEnd.store(m_pair[1]);
        struct sigaction action = {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls resume, so that a write of the program's own files stays whole.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &m_previousTerm);
        ::sigaction(SIGHUP, &action, &m_previousHup);
    }

    ~SignalRelay() override
    {
        if (m_pair[0] < 0)
            return;
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        ::sigaction(SIGHUP, &m_previousHup, nullptr);
        // Cleared before closing, so that a late handler never writes into a reused descriptor.
        g_writeEnd.store(-1);
        delete m_notifier;
        ::close(m_pair[0]);
        ::close(m_pair[1]);
    }

    static SignalRelay *s_instance;
    static int s_users;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void ReadSignals()
    {
        char bytes[16];
        ssize_t n;
        while ((n = ::read(m_pair[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Q_EMIT received(static_cast<unsigned char>(bytes[i]));
        }
    }

    int m_pair[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousHup = {};
};

SignalRelay *SignalRelay::s_instance = nullptr;
int SignalRelay::s_users = 0;

} // namespace

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
    if (SignalRelay::s_users++ == 0)
        SignalRelay::s_instance = new SignalRelay;
    connect(SignalRelay::s_instance, &SignalRelay::received, this, [this](int signalNumber) {
        Q_EMIT ending(signalNumber == SIGHUP ? Reason::HangUp : Reason::Terminate);
    });
#if QT_CONFIG(sessionmanager)
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { Q_EMIT ending(Reason::SessionManager); });
    }
#endif
}

SessionEnd::~SessionEnd()
{
    if (--SignalRelay::s_users == 0) {
        delete SignalRelay::s_instance;
        SignalRelay::s_instance = nullptr;
    }
}

} // namespace corvalen

#include "sessionend.moc"
