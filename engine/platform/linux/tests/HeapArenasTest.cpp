// The threads of a process that made an application share a few heap
// arenas: counted from glibc's own report in a fresh process (a death-test
// child run anew), where no earlier test opened arenas.

#include "gxplatform/GXApplication.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace gx;

namespace {

class QuietApp : public GXApplication {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Arenas in glibc's report: one <heap nr="..."> each.
int heapArenas()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const std::string report(text, size);
    std::free(text);
    int count = 0;
    for (size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

// Eight threads allocate at once, each holding its block until all have one.
int arenasAfterEightThreads()
{
    constexpr int kThreads = 8;
    std::vector<void*> blocks(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&blocks, i] { blocks[i] = std::malloc(4096); });
    for (std::thread& thread : threads)
        thread.join();
    const int arenas = heapArenas();
    for (void* block : blocks)
        std::free(block);
    return arenas;
}

} // namespace

TEST(HeapArenas, ThreadsStartedAfterTheApplicationShareAFewArenas)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuietApp app;
            const int arenas = arenasAfterEightThreads();
            std::fprintf(stderr, "arenas: %d\n", arenas);
            std::exit(arenas >= 1 && arenas <= GXApplication::kHeapArenas ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "arenas: [0-9]+");
}
