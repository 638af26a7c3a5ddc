#include "groundfloor/GXUITestMap.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXScene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gx {

namespace {
std::string jsonEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

void describe(GXNode* node, std::ostringstream& out, bool& first)
{
    if (!node->isVisible())
        return;
    if (node->hasAssignedName()) {
        GXRect r = GXUITestMap::windowRect(node);
        out << (first ? "" : ",") << "{\"name\":\"" << jsonEscape(node->getAssignedName()) << "\",\"class\":\""
            << jsonEscape(node->getType()) << "\",\"x\":" << r.origin.x << ",\"y\":" << r.origin.y
            << ",\"w\":" << r.size.width << ",\"h\":" << r.size.height << "}";
        first = false;
    }
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            describe(static_cast<GXNode*>(o), out, first);
}
} // namespace

GXRect GXUITestMap::windowRect(GXNode* node)
{
    GXRect world = GXRectApplyAffineTransform(GXRect(0, 0, node->getContentSize().width, node->getContentSize().height),
                                              node->nodeToWorldTransform());
    GXEGLViewProtocol* view = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    if (!view)
        return world;
    float sx = view->getScaleX(), sy = view->getScaleY();
    const GXRect& v = view->getViewPortRect();
    float w = world.size.width * sx, h = world.size.height * sy;
    float x = world.origin.x * sx + v.origin.x, y = world.origin.y * sy + v.origin.y;
    return GXRect(x, view->getFrameSize().height - y - h, w, h);
}

std::string GXUITestMap::describeRunningScene()
{
    std::ostringstream out;
    out << "{\"nodes\":[";
    bool first = true;
    if (GXDirector::hasSharedInstance())
        if (GXScene* scene = GXDirector::sharedDirector()->getRunningScene())
            describe(scene, out, first);
    out << "]}\n";
    return out.str();
}

bool GXUITestMap::installFromEnvironment(GXDirector* director)
{
    const char* path = std::getenv("KV_TEST_UI_MAP");
    if (!director || !path || !*path)
        return false;
    std::string file = path;
    auto last = std::make_shared<std::string>();
    auto lastWrite = std::make_shared<std::chrono::steady_clock::time_point>();
    director->addFrameHook([file, last, lastWrite] {
        auto now = std::chrono::steady_clock::now();
        if (!last->empty() && now - *lastWrite < std::chrono::milliseconds(100))
            return;
        std::string json = describeRunningScene();
        if (json == *last)
            return;
        std::string tmp = file + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << json;
            if (!out)
                return;
        }
        if (std::rename(tmp.c_str(), file.c_str()) != 0)
            return;
        *last = json;
        *lastWrite = now;
    });
    return true;
}

} // namespace gx
