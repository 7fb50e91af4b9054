// The start before sign-in: a second copy on a run directory in use ends with one message, and a
// run directory left locked by a killed copy is taken over. The first copy is the real program.

#include "platform/installation.h"
#include "programentry.h"

#include "childprogram.h"
#include "scriptedprompter.h"
#include "testrundir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvalen;

TEST(ProgramStart, ASecondCopySaysTheRunDirectoryIsInUseAndEndsBeforeSignIn)
{
    test::TestRunDir run;
    ASSERT_TRUE(run.install()) << run.installError().toStdString();
    test::RunningProgram first;
    ASSERT_TRUE(first.start(run.path()));

    test::ScriptedPrompter prompter;
    RunDirectoryLock lock(run.path());
    EXPECT_FALSE(TakeRunDirectory(lock, prompter));
    const QString expected =
        QStringLiteral("运行目录 %1 正被另一个电子Corvalen程序使用（本机的进程 %2）。同一运行目录同一时间只能运行一个程序，"
                       "否则一方保存的病历会被另一方覆盖。\n请先退出正在运行的那一个。")
            .arg(run.path())
            .arg(first.pid());
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, expected);
    EXPECT_EQ(prompter.calls[0].icon, Prompter::Icon::Warning);
    // Also where it can be read when no window could show it.
    QFile log(StartLogPath(run.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(expected));

    // The first copy is killed as by a crash: its lock is stale and the next start takes it.
    first.kill();
    prompter.clear();
    RunDirectoryLock next(run.path());
    EXPECT_TRUE(TakeRunDirectory(next, prompter));
    EXPECT_TRUE(prompter.calls.isEmpty());
    // Held now by this process: yet another copy is refused again.
    RunDirectoryLock third(run.path());
    EXPECT_FALSE(TakeRunDirectory(third, prompter));
}
