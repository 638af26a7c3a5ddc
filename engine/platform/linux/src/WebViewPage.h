#pragma once
// A laid-out HTML page of the web view host: litehtml's document with a
// container that draws into an RGBA canvas with FreeType glyphs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class WebViewPage {
public:
    // Null when the text cannot be made into a document.
    static std::unique_ptr<WebViewPage> create(const std::string& html);
    ~WebViewPage();

    // Lays the page out at the width and draws it onto a white canvas.
    void draw(int width, int height, std::vector<std::uint8_t>& rgba);
    // Pressed and released at a point; true with the link's href and target
    // attributes when a link was clicked.
    bool click(int x, int y, std::string& href, std::string& target);

private:
    class Container;
    WebViewPage() = default;
    std::unique_ptr<Container> _container;
};

} // namespace extension
} // namespace gx
