#pragma once
// The entry point every fuzz target defines: called once per input with the
// bytes to try. It must not crash, leak memory or read outside the buffer for
// any input; a refused input is a normal return. libFuzzer supplies main when
// scripts/fuzz builds the targets; ReplayMain.cpp otherwise.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
