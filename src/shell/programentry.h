#pragma once

#include <QString>

namespace corvalen {

class Prompter;
class RunDirectoryLock;

/**
 * Answers --help and --version, refuses an unknown option, takes the run directory (the program's
 * own folder) for this copy alone, sets up the program-wide values, shows the login window first
 * and runs the one event loop. What the window cannot show (a failed start) goes to the start log.
 */
int ProgramEntry(int argc, char **argv);

/**
 * Takes the run directory's lock before sign-in. When another copy holds it, says so in one message
 * (also written to the start log) and returns false: the program then ends without signing in.
 */
bool TakeRunDirectory(RunDirectoryLock &lock, Prompter &prompter);

/** The start log in the run directory, for what no window can show. */
QString StartLogPath(const QString &runDirectory);
void AppendToStartLog(const QString &runDirectory, const QString &text);

} // namespace corvalen
