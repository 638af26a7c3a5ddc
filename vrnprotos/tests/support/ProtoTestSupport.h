// Helpers shared by the schema tests: hex byte strings and running protoc's
// own text encoder and decoder on our schemas.
#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace prototest {

// "08 89 06" -> the three bytes; whitespace between bytes is ignored.
inline std::string bytes(const std::string& hex)
{
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit in: " + hex);
        digits += c;
    }
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits in: " + hex);
    for (size_t i = 0; i < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

// Upper-case hex with a space between bytes, for readable failures.
inline std::string hex(const std::string& data)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ' ';
        auto b = static_cast<unsigned char>(data[i]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

inline std::string serialized(const google::protobuf::Message& m)
{
    std::string out;
    if (!m.SerializePartialToString(&out))
        throw std::runtime_error("cannot serialise " + m.GetTypeName());
    return out;
}

inline std::string textOf(const google::protobuf::Message& m)
{
    std::string out;
    google::protobuf::TextFormat::PrintToString(m, &out);
    return out;
}

struct ProtocResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("kvproto-" + std::to_string(rd()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const std::string& data)
{
    std::ofstream out(p, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs protoc with the given arguments, feeding `input` on standard input.
inline ProtocResult runProtoc(const std::vector<std::string>& args, const std::string& input)
{
    TempDir dir;
    auto in = dir.path() / "in";
    auto out = dir.path() / "out";
    auto err = dir.path() / "err";
    writeFile(in, input);
    std::string cmd = shellQuote(KV_PROTOC);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    cmd += " < " + shellQuote(in.string()) + " > " + shellQuote(out.string()) + " 2> "
        + shellQuote(err.string());
    ProtocResult r;
    int status = std::system(cmd.c_str());
    r.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

} // namespace prototest
