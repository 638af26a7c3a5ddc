// The program's frame redrawn whole every frame as a sprite scene written
// with SDL2's renderer: the frame (a frame-clock snapshot) as the opaque
// background, then as many blended sprites as the program makes draw calls
// in a frame, tiling the window with the same pixels. Every pixel is drawn
// twice, background and content, as on the game screen.
//   frame_same_content_peer SNAPSHOT SECONDS SPRITES
#include "Peer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: frame_same_content_peer SNAPSHOT SECONDS SPRITES\n");
        return 2;
    }
    const int sprites = std::max(1, std::atoi(argv[3]));
    return framepeer::runPeer(argv[1], std::atof(argv[2]),
                              [sprites](SDL_Renderer* renderer, const framepeer::Picture& picture, SDL_Texture* opaque,
                                        SDL_Texture* blended) {
                                  SDL_RenderCopy(renderer, opaque, nullptr, nullptr);
                                  // Tiles about square, columns times rows close to the sprite count.
                                  const double aspect = double(picture.width) / double(picture.height);
                                  const int columns = std::max(1, int(std::lround(std::sqrt(sprites * aspect))));
                                  const int rows = std::max(1, (sprites + columns - 1) / columns);
                                  const int w = (picture.width + columns - 1) / columns,
                                            h = (picture.height + rows - 1) / rows;
                                  for (int i = 0; i < sprites; ++i) {
                                      const SDL_Rect tile{(i % columns) * w, (i / columns) * h, w, h};
                                      SDL_RenderCopy(renderer, blended, &tile, &tile);
                                  }
                              });
}
