// The save folder's name comes from the program's file name, also when the
// kernel reports the running binary as replaced.
#include "gxplatform/SaveComponentLinux.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveComponentLinux, TheFolderIsNamedAfterTheProgramEvenOnceItsBinaryWasReplaced)
{
    const struct {
        const char* exe;
        const char* name;
    } cases[] = {
        {"/usr/games/kestrevale", "kestrevale"},
        {"/work/build/bin/kestrevale (deleted)", "kestrevale"},
        {"/opt/kv/kestrevale.bin", "kestrevale"},
        {"/opt/kv/kestrevale.bin (deleted)", "kestrevale"},
        {"kestrevale", "kestrevale"},
        {"/opt/kv/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gx::SaveComponentLinux::programName(c.exe), c.name) << c.exe;
}

} // namespace
