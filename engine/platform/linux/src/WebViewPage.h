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

    // Draws the rows from scrollY of the page laid out for a view of that
    // size onto a white canvas (laid out again only for a new size).
    void draw(int width, int height, int scrollY, std::vector<std::uint8_t>& rgba);
    // The height of the whole page laid out for a view of that size.
    int height(int width, int height);
    // Where the element of an id (or a link's name) lies in the page; false when there is none.
    bool anchor(int width, int height, const std::string& id, int& top, int& bottom);
    // Pressed and released at a point of the page; true with the link's href
    // and target attributes when a link was clicked.
    bool click(int x, int y, std::string& href, std::string& target);

private:
    class Container;
    WebViewPage() = default;
    std::unique_ptr<Container> _container;
};

} // namespace extension
} // namespace gx
