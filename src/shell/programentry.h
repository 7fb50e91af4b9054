#pragma once

namespace corvalen {

/** Sets up the program-wide values, shows the login window first and runs the one event loop. */
int ProgramEntry(int argc, char **argv);

} // namespace corvalen
