/*
 * Keeps the one factory that makes waiting rooms; it is empty until setFactory is called, so
 * callers test it first.
 */
#include "kvingame/controllers/LocalWaitingRoom.h"

namespace kvapp {
namespace {

LocalWaitingRoom::Factory& installed()
{
    static LocalWaitingRoom::Factory factory;
    return factory;
}

} // namespace

void LocalWaitingRoom::setFactory(Factory factory) { installed() = std::move(factory); }

const LocalWaitingRoom::Factory& LocalWaitingRoom::factory() { return installed(); }

} // namespace kvapp
