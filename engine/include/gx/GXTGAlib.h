#pragma once
// Reading TGA pictures (uncompressed true-colour or grey, run-length
// true-colour) into an sImageTGA record with rows from the bottom up and
// colour bytes in R, G, B(, A) order. Every length is checked against the
// file: a short, damaged or unsupported file gives a record whose status is
// not kTGAOk and whose image data stays null; nothing is read past the end.

#include <cstddef>

namespace gx {

enum {
    kTGAOk = 0,
    kTGAErrorReadingFile = 1,
    kTGAErrorShortData = 2,
    kTGAErrorIndexedColor = 3,
    kTGAErrorMemory = 4,
    kTGAErrorUnsupported = 5,
};

// Allocated with malloc: free with gxTGADestroy.
struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    short width;
    short height;
    unsigned char* imageData;
    int flipped;
};

// Null when the file cannot be read; otherwise a record whose status tells the outcome.
sImageTGA* gxTGALoad(const char* fileName);
// The same over bytes in memory (the caller keeps them).
sImageTGA* gxTGALoadBuffer(const unsigned char* data, std::size_t length);
void gxTGADestroy(sImageTGA* info);
// Bytes per pixel of a loaded picture (pixel depth / 8).
inline int gxTGABytesPerPixel(const sImageTGA* info) { return info ? info->pixelDepth / 8 : 0; }

} // namespace gx
