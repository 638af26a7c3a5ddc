#pragma once
// Reading game data from outside (another machine, a saved file) with the
// rules.
//
// Contract: readingGameData(step) runs step and returns what it returns. A
// std::system_error leaves as it is; any other refusal, a std::exception or
// the rules' own VRN::Exception (which is not one: an expansion this
// program lacks, a component the box does not hold), leaves as
// std::system_error "Game data is corrupted" with the refusal's text. A
// reader thus catches std::system_error alone, and nothing the data makes
// the rules refuse escapes it (onto a worker thread, where it would end the
// thread or the program).
#include "kvdm/ErrorCodes.h"

#include <VRN/Exception.h>

#include <exception>
#include <system_error>

namespace kvdm {

template <typename Step>
auto readingGameData(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const std::system_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::system_error(make_error_code(kGameDataCorrupted), e.what());
    } catch (const VRN::Exception& e) {
        throw std::system_error(make_error_code(kGameDataCorrupted), e.message());
    }
}

} // namespace kvdm
