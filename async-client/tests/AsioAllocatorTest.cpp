// Every unit that uses Asio frees its handlers' memory as every other unit
// allocates it: Asio's inline allocator is chosen by what the unit included
// before Asio, and the linker keeps one unit's allocation and another's free.
#include <gtest/gtest.h>

#include <string>

#include <asio/detail/memory.hpp>

bool asioFirstUnitAllocatesAligned();

TEST(AsioAllocator, AUnitIncludingAsioFirstAllocatesAsTheOthers)
{
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
    const bool here = true;
#else
    const bool here = false;
#endif
    EXPECT_EQ(asioFirstUnitAllocatesAligned(), here);
}
