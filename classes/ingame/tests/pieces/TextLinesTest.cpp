// Texts cut into the lines their labels have: a word too wide for its line
// is cut at letters (a letter of several bytes stays whole), the rest stays
// as written.
#include "InGameTestSupport.h"

#include "kvingame/pieces/TextLines.h"

#include "gx/GXImage.h"

#include <algorithm>
#include <sstream>

namespace {

const char* const kFont = "DejaVuSans.ttf";

float widthOf(const std::string& line)
{
    gx::GXSize size;
    int fitted = 0;
    gx::GXImage::calculateStringSize(line.c_str(), kFont, 16, size, fitted, 16, 0, 0, false);
    return size.width;
}

class TextLinesTest : public ingametest::SceneTest {};

TEST_F(TextLinesTest, AWordTooWideForItsLineIsCutAtLettersAndTheRestStaysAsWritten)
{
    std::string euros;
    for (int i = 0; i < 60; ++i)
        euros += "\xe2\x82\xac";
    const struct {
        const char* what;
        std::string text;
        bool cut;
    } cases[] = {
        {"words that fit", "see you at the river", false},
        {"one word too wide", std::string(80, 'w'), true},
        {"a long word among short ones", "well " + std::string(60, 'm') + " played", true},
        {"letters of three bytes", euros, true},
        {"empty", "", false},
    };
    const float width = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = kvapp::breakLongWords(c.text, kFont, 16, width);
        std::string joined = shown;
        joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
        EXPECT_EQ(joined, c.text) << "nothing but line breaks added";
        EXPECT_EQ(shown != c.text, c.cut);
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            for (std::string word; words >> word;)
                EXPECT_LE(widthOf(word), width) << word;
            // A piece never starts inside a letter.
            EXPECT_TRUE(line.empty() || (static_cast<unsigned char>(line[0]) & 0xC0) != 0x80) << line;
        }
    }
    EXPECT_EQ(kvapp::breakLongWords(std::string(80, 'w'), kFont, 16, 0), std::string(80, 'w')) << "no width: as is";
}

} // namespace
