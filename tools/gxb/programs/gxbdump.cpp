// gxbdump: prints a binary ".gxbi" layout back as canonical YAML (the
// source gxbc compiles to the same bytes), or with --names the members,
// callbacks and timelines a controller binds to.
//   gxbdump [--names] <file.gxbi>
#include "gxbtool/Codec.h"
#include "gxbtool/YamlSource.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    bool names = false;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--names")
            names = true;
        else if (input.empty() && !arg.empty() && arg[0] != '-')
            input = arg;
        else
            input.clear(), i = argc;
    }
    if (input.empty()) {
        std::cerr << "usage: gxbdump [--names] <file.gxbi>\n";
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": cannot open the file\n";
        return 1;
    }
    gxbtool::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        gxbtool::Layout layout = gxbtool::decodeLayout(bytes);
        std::cout << (names ? gxbtool::bindingNames(layout) : gxbtool::writeLayoutYaml(layout));
    } catch (const std::exception& e) {
        std::cerr << input << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
