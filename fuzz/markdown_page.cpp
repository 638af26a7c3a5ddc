// Markdown pages as the markdown view lays them out: cmark's parse, then
// words, links and images wrapped at a wide and a narrow width. Glyphs come
// from a Debian font; without a window no texture is made and no image
// target exists.
#include "FuzzTarget.h"

#include "gxext/text/GXGlyphText.h"
#include "gxext/text/GXMarkdownView.h"

#include "gx/GXLog.h"
#include "gx/GXObject.h"

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace gx;
    using namespace gx::extension;
    static const bool quiet = (setLogSink([](LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    static FontFace face;
    static std::map<std::string, GlyphMap> caches = [] {
        std::map<std::string, GlyphMap> made;
        for (const char* style : {"Regular", "Bold", "Italic", "Bold Italic"})
            made[style] = buildGlyphMap(face, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0});
        return made;
    }();
    static const MarkdownSources sources{"/nonexistent/kvfuzz/", {"/nonexistent/kvfuzz/"}};
    GXPoolManager::sharedPoolManager()->push();
    {
        auto view = GXObjectPtr<GXMarkdownView>::adopt(new GXMarkdownView());
        view->init();
        MarkdownDocument document;
        for (unsigned width : {2000u, 30u})
            document.layout(caches, face, reinterpret_cast<const char*>(data), size, *view, sources, MarkdownColors(),
                            width);
    }
    GXPoolManager::sharedPoolManager()->pop();
    return 0;
}
