/*
 * Hands the command line to the launcher and returns its exit code.
 */
#include "Startup.h"

int main(int p_Argc, char** p_Argv)
{
    return Kestavorn::Launcher::RunLauncher(p_Argc, p_Argv);
}
