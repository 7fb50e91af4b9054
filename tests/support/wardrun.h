// A doctor of the ward signed in on a freshly installed run directory, as the window tests start.
#pragma once

#include "programvalues.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace corvalen::test {

/** A Qt text for a gtest message. */
inline std::string S(const QString &text) { return text.toStdString(); }

/**
 * Installs `run` and signs in 张医生 of `level` at 仁和医院 on it, talking through `prompter` and
 * reading `settings`. Call it through ASSERT_NO_FATAL_FAILURE.
 */
inline void InstallSignedIn(TestRunDir &run, ProgramValues &values, ScriptedPrompter &prompter,
                            Settings &settings, const QString &level)
{
    ASSERT_TRUE(run.install()) << S(run.installError());
    values.runDirectory = run.path();
    values.currentUserName = QStringLiteral("张医生");
    values.userLevel = level;
    values.hospitalName = QStringLiteral("仁和医院");
    values.prompter = &prompter;
    values.settings = &settings;
}

} // namespace corvalen::test
