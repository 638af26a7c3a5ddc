/*
 * Turns one macro list of property names into string accessors and a table that groups the same
 * names by kind number. Each string and the table are built on first call, so no other static
 * object has to exist before they are used.
 */
#include "gxext/xmlscene/GXBLoaderNames.h"

namespace gx {
namespace extension {
namespace PropertyNames {

#define GXB_DEFINE_NAME(accessor, text, kind)                                                                          \
    const std::string& accessor()                                                                                      \
    {                                                                                                                  \
        static const std::string name = text;                                                                          \
        return name;                                                                                                   \
    }
GXB_PROPERTY_NAMES(GXB_DEFINE_NAME)
#undef GXB_DEFINE_NAME

const std::vector<std::string>& namesOfKind(int kind)
{
    static const std::vector<std::vector<std::string>> tables = [] {
        // t[kind] is unchecked, so the size must exceed the largest kind in the list and match the
        // bound tested below.
        std::vector<std::vector<std::string>> t(13);
#define GXB_ADD_NAME(accessor, text, kind) t[kind].push_back(accessor());
        GXB_PROPERTY_NAMES(GXB_ADD_NAME)
#undef GXB_ADD_NAME
        return t;
    }();
    // Handed out by reference for a kind out of range, hence static.
    static const std::vector<std::string> none;
    return kind >= 0 && kind < 13 ? tables[kind] : none;
}

} // namespace PropertyNames
} // namespace extension
} // namespace gx
