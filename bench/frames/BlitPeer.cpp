// The floor of a frame: the program's own frame (a frame-clock snapshot)
// put back with one full-window copy and presented, at 60 Hz.
//   frame_blit_peer SNAPSHOT SECONDS
#include "Peer.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_blit_peer SNAPSHOT SECONDS\n");
        return 2;
    }
    return framepeer::runPeer(argv[1], std::atof(argv[2]),
                              [](SDL_Renderer* renderer, const framepeer::Picture&, SDL_Texture* opaque, SDL_Texture*) {
                                  SDL_RenderCopy(renderer, opaque, nullptr, nullptr);
                              });
}
