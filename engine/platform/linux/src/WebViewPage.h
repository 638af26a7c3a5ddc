#pragma once
// A laid-out HTML page of the web view host: litehtml's document with a
// container that draws into an RGBA canvas with FreeType glyphs.
//
// A view is given in canvas pixels with a zoom, the pixels per page unit
// (CSS pixel): the page is laid out at the view's width in units and drawn
// at the canvas's pixels, its glyphs rasterised at the zoomed size. Scroll
// offsets and heights are in canvas pixels.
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

    struct View {
        int width = 0, height = 0; // canvas pixels
        float zoom = 1;            // canvas pixels per page unit
        // Only lines that lie wholly in the view are drawn; when the text
        // goes on below, the last one drawn ends in an ellipsis.
        bool wholeLines = false;
    };

    // Draws the rows from scrollY of the page laid out for that view onto a
    // white canvas (laid out again only for a new size or zoom).
    void draw(const View& view, int scrollY, std::vector<std::uint8_t>& rgba);
    // The height of the whole page laid out for that view.
    int height(const View& view);
    // Where the element of an id (or a link's name) lies in the page; false when there is none.
    bool anchor(const View& view, const std::string& id, int& top, int& bottom);
    // Pressed and released at a point of the page (canvas pixels from the
    // page's top); true with the link's href and target attributes when a
    // link was clicked.
    bool click(const View& view, int x, int y, std::string& href, std::string& target);

private:
    class Container;
    WebViewPage() = default;
    std::unique_ptr<Container> _container;
};

} // namespace extension
} // namespace gx
