// SIGTERM and SIGHUP become a Qt signal in the event loop while a SessionEnd exists; the process
// survives them, and the handlers it had before come back when the last SessionEnd goes.
#include "sessionend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using corvalen::SessionEnd;

namespace {

volatile sig_atomic_t g_markerCalls = 0;
void Marker(int) { g_markerCalls = g_markerCalls + 1; }

/** Runs the event loop until `n` reasons arrived or a few seconds passed. */
std::vector<SessionEnd::Reason> Collect(SessionEnd &end, std::size_t n)
{
    std::vector<SessionEnd::Reason> reasons;
    const QMetaObject::Connection c = QObject::connect(
        &end, &SessionEnd::ending, [&](SessionEnd::Reason r) { reasons.push_back(r); });
    QElapsedTimer timer;
    timer.start();
    while (reasons.size() < n && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Anything more than asked for would show up here.
    QCoreApplication::processEvents();
    QObject::disconnect(c);
    return reasons;
}

sighandler_t CurrentHandler(int signalNumber)
{
    struct sigaction current = {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(SessionEnd, SignalsArriveInTheEventLoopAndTheProcessLives)
{
    SessionEnd end;
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    EXPECT_EQ(Collect(end, 3), (std::vector{SessionEnd::Reason::Terminate, SessionEnd::Reason::HangUp,
                                            SessionEnd::Reason::Terminate}));
}

TEST(SessionEnd, EveryListenerHearsItAndTheLastOneGivesTheHandlersBack)
{
    ::signal(SIGTERM, &Marker);
    ::signal(SIGHUP, &Marker);
    {
        SessionEnd first;
        {
            SessionEnd second;
            EXPECT_NE(CurrentHandler(SIGTERM), &Marker);
            std::vector<SessionEnd::Reason> heardBySecond;
            QObject::connect(&second, &SessionEnd::ending,
                             [&](SessionEnd::Reason r) { heardBySecond.push_back(r); });
            ::raise(SIGHUP);
            EXPECT_EQ(Collect(first, 1), std::vector{SessionEnd::Reason::HangUp});
            EXPECT_EQ(heardBySecond, std::vector{SessionEnd::Reason::HangUp});
        }
        // One listener is left: the signal is still turned into the Qt signal.
        ::raise(SIGTERM);
        EXPECT_EQ(Collect(first, 1), std::vector{SessionEnd::Reason::Terminate});
        EXPECT_EQ(g_markerCalls, 0);
    }
    EXPECT_EQ(CurrentHandler(SIGTERM), &Marker);
    EXPECT_EQ(CurrentHandler(SIGHUP), &Marker);
    ::raise(SIGTERM);
    EXPECT_EQ(g_markerCalls, 1);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

} // namespace
