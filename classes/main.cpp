// Entry point. Until the game can be played it runs the most complete job
// the libraries offer.
#include <cstdio>

int main(int, char**)
{
    std::printf("Kestrevale 3.0.6\n");
    return 0;
}
