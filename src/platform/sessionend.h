#pragma once

#include <QObject>

namespace corvalen {

/**
 * Tells the event loop that the session is ending from outside: SIGTERM (log-out, shutdown, `kill`),
 * SIGHUP (the terminal closed) and the session manager's request to save (Qt's commitDataRequest).
 * The signal handler only writes one byte into a socket pair; a QSocketNotifier reads it in the event
 * loop and emits `ending`, so that every file is written by ordinary code, never inside the handler.
 *
 * While at least one SessionEnd exists, SIGTERM and SIGHUP no longer end the process by themselves:
 * a receiver of `ending` does its work and ends the program. When the last SessionEnd is destroyed
 * the dispositions the process had before are put back. Everything runs on the GUI thread.
 */
class SessionEnd : public QObject {
    Q_OBJECT
public:
    enum class Reason {
        Terminate,      // SIGTERM
        HangUp,         // SIGHUP
        SessionManager, // commitDataRequest: save, but the session manager decides whether we end
    };

    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

    /** True for the reasons after which the program is expected to end by itself. */
    static bool endsProgram(Reason reason) { return reason != Reason::SessionManager; }

Q_SIGNALS:
    void ending(corvalen::SessionEnd::Reason reason);
};

} // namespace corvalen
