/*
 * Hands the command line to ProgramEntry and returns its result as the exit status.
 */
#include "shell/programentry.h"

int main(int argc, char **argv)
{
    return corvalen::ProgramEntry(argc, argv);
}
