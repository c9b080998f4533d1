// Entry point of the player and editor. The command line and the shell come
// with the engine; until then the program reports its version.
#include <cstdio>

int main()
{
    std::printf("pyre %s\n", PYRE_VERSION);
    return 0;
}
