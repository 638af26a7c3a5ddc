// A unit that includes Asio before any C++ library header, as a source of the
// program may (its own header first, that header starting with Asio). It
// stays out of the shared units so that nothing comes before Asio here.
#include <asio/detail/memory.hpp>

bool asioFirstUnitAllocatesAligned()
{
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
    return true;
#else
    return false;
#endif
}
