#pragma once
// What the frame peers share: a picture read from a frame-clock snapshot
// ("W H\n" then bottom-up RGBA rows), an SDL2 window of its size with
// SDL2's OpenGL renderer (the GL the program draws with), and a loop that
// draws a frame at 60 Hz paced by each frame's start, never sleeping after
// a late frame.
//
// Contract:
// - runPeer returns 0 after `seconds` of frames, 1 when the picture, the
//   window or the renderer cannot be made (the reason on stderr).
// - draw gets the renderer and the picture's texture and draws one frame;
//   the loop presents it.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace framepeer {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba; // top-down rows
};

inline bool readSnapshot(const char* path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    if (!(in >> picture.width >> picture.height) || picture.width <= 0 || picture.height <= 0)
        return false;
    in.get();
    const size_t row = size_t(picture.width) * 4;
    std::vector<unsigned char> bottomUp(row * size_t(picture.height));
    if (!in.read(reinterpret_cast<char*>(bottomUp.data()), std::streamsize(bottomUp.size())))
        return false;
    picture.rgba.resize(bottomUp.size());
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&bottomUp[row * size_t(picture.height - 1 - y)], row, &picture.rgba[row * size_t(y)]);
    return true;
}

using DrawFrame = std::function<void(SDL_Renderer*, const Picture&, SDL_Texture* opaque, SDL_Texture* blended)>;

inline int runPeer(const char* snapshot, double seconds, const DrawFrame& draw)
{
    Picture picture;
    if (!readSnapshot(snapshot, picture)) {
        std::fprintf(stderr, "cannot read the snapshot %s\n", snapshot);
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("frame peer", 0, 0, picture.width, picture.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Texture* textures[2];
    for (SDL_Texture*& texture : textures) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, picture.width,
                                    picture.height);
        if (!texture || SDL_UpdateTexture(texture, nullptr, picture.rgba.data(), picture.width * 4) != 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return 1;
        }
    }
    SDL_SetTextureBlendMode(textures[0], SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(textures[1], SDL_BLENDMODE_BLEND);
    const double period = 1.0 / 60;
    const double tick = 1.0 / double(SDL_GetPerformanceFrequency());
    const Uint64 first = SDL_GetPerformanceCounter();
    double next = 0;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                return 0;
        const double start = double(SDL_GetPerformanceCounter() - first) * tick;
        if (start >= seconds)
            return 0;
        next = std::max(next + period, start);
        draw(renderer, picture, textures[0], textures[1]);
        SDL_RenderPresent(renderer);
        const double left = next - double(SDL_GetPerformanceCounter() - first) * tick;
        SDL_Delay(left > 0 ? Uint32(left * 1000) : 0);
    }
}

} // namespace framepeer
