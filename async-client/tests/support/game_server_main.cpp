// The test game server as a program: serves a world on 127.0.0.1 until its
// standard input closes (or it is killed), for checks that run whole
// program instances against it.
//
//   asyncclient_gameserver --cert FILE --key FILE [--world FILE]
//
// Prints "port N" on its first line once it listens. The world file is an
// asyncclient.test.World in protobuf text (testserver.proto).
#include "FakeGameServer.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string cert, key, worldFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cert")
            cert = argv[i + 1];
        else if (option == "--key")
            key = argv[i + 1];
        else if (option == "--world")
            worldFile = argv[i + 1];
    }
    if (cert.empty() || key.empty()) {
        std::cerr << "usage: asyncclient_gameserver --cert FILE --key FILE [--world FILE]" << std::endl;
        return 2;
    }
    std::string world;
    if (!worldFile.empty()) {
        std::ifstream in(worldFile);
        if (!in) {
            std::cerr << "cannot read " << worldFile << std::endl;
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        world = text.str();
    }
    try {
        asyncclient::test::FakeGameServer server(cert, key, world);
        std::cout << "port " << server.port() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {}
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    return 0;
}
