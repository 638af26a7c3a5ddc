// Keys of their own for letters off the keyboard, bound through libX11 by a
// short Python script (ctypes): the tests link no X library of their own.
#include "testsupport/SpareKeys.h"

#include "testsupport/Processes.h"

namespace testsupport {

namespace {
// Reads the whole keyboard mapping first and changes it last, so an unknown name or too few free
// keys ends the script with nothing bound. A keycode counts as free only when all its columns are
// 0. Names already on the keyboard or given twice take no key: with one letter present and another
// listed twice, a single key is bound. Free keycodes are used from the highest down, and XSync
// makes the server handle the changes before the script ends.
const char* const kBindScript = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
x.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
count = high.value - low.value + 1
keys = x.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per))
on = set(keys[i] for i in range(count * per.value))
free = [low.value + k for k in range(count) if all(keys[k * per.value + j] == 0 for j in range(per.value))]
wanted = []
for name in sys.argv[1:]:
    sym = x.XStringToKeysym(name.encode())
    if not sym:
        sys.exit("no keysym " + name)
    if sym not in on and sym not in wanted:
        wanted.append(sym)
if len(wanted) > len(free):
    sys.exit("%d keys free for %d letters" % (len(free), len(wanted)))
for sym, key in zip(wanted, reversed(free)):
    x.XChangeKeyboardMapping(d, key, 1, (ctypes.c_ulong * 1)(sym), 1)
x.XSync(d, 0)
)";
} // namespace

// True when the script exits with 0. An empty list binds nothing but still needs a display that
// opens. The text in why is written only on failure, and why may be null.
bool bindSpareKeys(const std::string& display, const std::vector<std::string>& keysyms, std::string* why)
{
    std::string names;
    for (const std::string& name : keysyms)
        names += " '" + name + "'";
    std::string out;
    // The script holds no single quote: it goes to the shell quoted whole.
    const int status =
        runCommand("DISPLAY=" + display + " " + python() + " -c '" + kBindScript + "'" + names + " 2>&1", &out);
    // The 2>&1 above puts the script's sys.exit text, which goes to stderr, into this message.
    if (status != 0 && why)
        *why = "no keys bound on " + display + ": " + out;
    return status == 0;
}

} // namespace testsupport
