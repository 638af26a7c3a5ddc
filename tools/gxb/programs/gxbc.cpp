// gxbc: compiles one YAML layout into its binary ".gxbi" file.
//   gxbc <layout.yaml> -o <out.gxbi>
// Errors name file:line:column and leave no output file behind.
#include "gxbtool/Codec.h"
#include "gxbtool/YamlSource.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: gxbc <layout.yaml> -o <out.gxbi>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (input.empty() && !arg.empty() && arg[0] != '-')
            input = arg;
        else
            return usage();
    }
    if (input.empty() || output.empty())
        return usage();
    try {
        gxbtool::Bytes bytes = gxbtool::encodeLayout(gxbtool::readLayoutYamlFile(input));
        // Written beside the target and renamed, so a failed build leaves no
        // half file that a later build would take as up to date.
        std::string temp = output + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out.flush())
                throw std::runtime_error(temp + ": cannot write");
        }
        if (std::rename(temp.c_str(), output.c_str()) != 0) {
            std::remove(temp.c_str());
            throw std::runtime_error(output + ": cannot write");
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
