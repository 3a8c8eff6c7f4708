// What scripts/run.sh asks before it starts the demo service: whether a launcher of this user's
// instance key (KESTAVORN_INSTANCE_KEY, or the launcher's default) holds the single-instance
// guard, asked of the guard itself, with the launcher's own key and temporary folder.
// Exit code 0: none does; 3: one does; 1: the guard cannot be set up, or its key collides with
// another object, which is no launcher of the key: the launcher could not start here either
// (the cause on stderr).
// With "--drop-left-behind", it removes instead what the guard of a launcher of the key killed
// in its end left behind (the run command test's stopped launcher), and ends with 0.
#include "GuardLeftBehind.h"
#include "Platform.h"
#include "SingleInstanceGuard.h"

#include <cstdio>
#include <cstring>

int main(int p_Argc, char** p_Argv)
{
    if (p_Argc == 2 && std::strcmp(p_Argv[1], "--drop-left-behind") == 0)
    {
        Kestavorn::TestKit::DropGuardOfThisEnvironment();
        return 0;
    }
    Kestavorn::Launcher::SingleInstanceGuard l_Guard(Kestavorn::Platform::InstanceKey());
    if (l_Guard.IsAnotherRunning())
        return 3;
    if (!l_Guard.Failure().isEmpty())
    {
        std::fprintf(stderr, "the single-instance guard cannot be set up: %s\n", qUtf8Printable(l_Guard.Failure()));
        return 1;
    }
    return 0;
}
