/*
 * Writes a JSON map of the running scene to the file named by an environment variable, so that a
 * UI test can find nodes, texts and the focus. installFromEnvironment adds a frame hook that
 * counts quiet turns, calls describe at intervals and replaces the file when the text differs.
 * describe walks the scene twice, once for named nodes and once for labels, and takes every
 * position from windowRect. The counts live in a State shared with the hook, and they decide the
 * "settled" and "stillButFocus" flags.
 */
#include "groundfloor/GXUITestMap.h"

#include "gx/GXActionInterval.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXNode.h"
#include "gx/GXScene.h"
#include "gx/GXTransition.h"

#include "gxext/focus/FocusEngine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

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

// A hidden node takes its whole subtree out of the map, while a visible node without a name is
// only passed through to its children. The flag first is shared by the whole recursion, so that
// the commas come out right across levels.
void describeNode(GXNode* node, std::ostringstream& out, bool& first)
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
            describeNode(static_cast<GXNode*>(o), out, first);
}

// Window pixels per point of a node's own space, read along its vertical axis.
float windowScale(GXNode* node)
{
    // (c, d) is where the transform sends the unit vertical vector, so its length is the scale
    // even for a rotated node. Scaled by 2 and turned by 90 degrees, c is 2 or -2 and d is 0,
    // which gives 2; a view scale of 1.5 makes that 3 pixels per point.
    const GXAffineTransform t = node->nodeToWorldTransform();
    GXEGLViewProtocol* view = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getOpenGLView() : nullptr;
    return std::sqrt(t.c * t.c + t.d * t.d) * (view ? view->getScaleY() : 1.0f);
}

// How a label is drawn: a label with a box shrinks its font (down to its
// minimum) until the text fits; what still does not fit the box is cut.
struct DrawnText {
    float fontSize;
    bool cut;
};

DrawnText drawnText(GXLabelTTF* label)
{
    const GXSize box = label->getDimensions();
    // Without both a width and a height there is no box to shrink into or be cut by, so the set
    // font size stands.
    if (box.width <= 0 || box.height <= 0)
        return {label->getFontSize(), false};
    const int size = static_cast<int>(label->getFontSize());
    // A label with no minimum is measured with its own size as the minimum, which leaves no room
    // to shrink.
    const int minimum = label->minimumFontSize() > 0 ? static_cast<int>(label->minimumFontSize()) : size;
    GXSize measured;
    int fitted = 0;
    GXImage::calculateStringSize(label->getString(), label->getFontName().c_str(), size, measured, fitted, minimum,
                                 static_cast<int>(box.width), static_cast<int>(box.height),
                                 label->isAllowingLineBreaks());
    // Half a point of slack absorbs rounding in the measurement: in a box 100 wide, 100.4 still
    // fits and 100.6 counts as cut.
    const bool cut = measured.width > box.width + 0.5f || measured.height > box.height + 0.5f;
    return {label->minimumFontSize() > 0 && fitted > 0 ? static_cast<float>(fitted) : label->getFontSize(), cut};
}

// Walks the tree as describeNode does, but picks labels with text whether or not they have a name.
// Cut texts are gathered aside because describe writes them as an array of their own after the
// labels.
void describeLabels(GXNode* node, std::ostringstream& out, bool& first, std::vector<std::string>& cut)
{
    if (!node->isVisible())
        return;
    auto* label = dynamic_cast<GXLabelTTF*>(node);
    if (label && *label->getString()) {
        const GXRect r = GXUITestMap::windowRect(node);
        const DrawnText drawn = drawnText(label);
        out << (first ? "" : ",") << "{\"text\":\"" << jsonEscape(label->getString())
            << "\",\"px\":" << drawn.fontSize * windowScale(node) << ",\"x\":" << r.origin.x << ",\"y\":" << r.origin.y
            << ",\"w\":" << r.size.width << ",\"h\":" << r.size.height << "}";
        first = false;
        if (drawn.cut)
            cut.push_back(label->getString());
    }
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            describeLabels(static_cast<GXNode*>(o), out, first, cut);
}

GXNode* focusedNode()
{
    auto* engine = extension::FocusEngine::getInstance();
    return engine && engine->isFocusActive() ? engine->getFocusedNode() : nullptr;
}

// The keyboard focus: the focused node's name, else its nearest named container's.
GXNode* focusedNamedNode()
{
    GXNode* node = focusedNode();
    while (node && !node->hasAssignedName())
        node = node->getParent();
    return node;
}

// The names around the focus, outermost first, as a JSON array.
std::string focusedIn()
{
    std::vector<std::string> names;
    GXNode* named = focusedNamedNode();
    // Starts above the node reported as "focused", so its own name is not repeated here. The walk
    // goes inside out; the reversed loop below turns the order round.
    for (GXNode* node = named ? named->getParent() : nullptr; node; node = node->getParent())
        if (node->hasAssignedName())
            names.push_back(node->getAssignedName());
    std::string out = "[";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        out += (it == names.rbegin() ? "\"" : ",\"") + jsonEscape(*it) + "\"";
    return out + "]";
}

// Whether an action moves something in the subtree: any action but a
// decoration's (an endless loop, an action run as a decoration, the focus's
// endless pulse).
bool runsAMove(GXNode* node)
{
    // One moving action anywhere is enough: once moves is true, the remaining children are no
    // longer searched.
    bool moves = false;
    if (node->numberOfRunningActions() > 0)
        node->getActionManager()->iterateOverTargetActions(node, [&moves](const GXAction* action) {
            moves = moves || !(dynamic_cast<const GXRepeatForever*>(action) ||
                               dynamic_cast<const GXAmbientAction*>(action) ||
                               action->getTag() == extension::PulseFocusHandler::kActionTag);
        });
    if (GXArray* children = node->getChildren())
        for (GXObject* o : *children)
            moves = moves || runsAMove(static_cast<GXNode*>(o));
    return moves;
}

// Whether the newest change on screen lies inside the focused node, which
// pulses: what the pulse drags along (a page drawn again at the node's new
// size) changes in step with it. The pulse's own steps stamp the node's
// parent, not the node.
bool newestChangeInsideThePulse(GXScene* scene)
{
    GXNode* node = focusedNode();
    // Equal stamps mean that the scene's latest change is the one stamped on the focused node.
    // Without a running pulse the change counts as a real one.
    return node && node->getActionByTag(extension::PulseFocusHandler::kActionTag) &&
           node->contentStamp() == scene->contentStamp();
}

// Nothing moves but decorations and the focus's pulse, as far as one turn
// shows: no scene switching in, no full-speed lock, no other action
// running, and no change on screen but inside the pulsing focused node.
bool stillButTheFocusPulse(GXDirector* director, bool changed)
{
    GXScene* scene = director->getRunningScene();
    if (!scene || director->isSwitchingScenes() || dynamic_cast<GXTransitionScene*>(scene) ||
        scene->fullSpeedLockCount() > 0)
        return false;
    // The action search walks the whole tree, so it comes last and runs only when the cheaper
    // tests have passed.
    return (!changed || newestChangeInsideThePulse(scene)) && !runsAMove(scene);
}
} // namespace

// Gives a node's bounds in window pixels with y counted down from the top, while world space
// counts up from the bottom. With a frame 600 high, a scale of 2 and a viewport at 0, a node at y
// 50 and 20 high becomes y 100 and height 40, then 600 - 100 - 40 = 460. With no view the world
// rectangle is returned unscaled and unflipped.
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

// A single call has no earlier turns to compare with, so it claims neither kind of stillness.
std::string GXUITestMap::describeRunningScene() { return describe(false, false); }

std::string GXUITestMap::describe(bool settled, bool stillButFocus)
{
    std::ostringstream out;
    out << "{\"settled\":" << (settled ? "true" : "false")
        << ",\"stillButFocus\":" << (stillButFocus ? "true" : "false")
        << ",\"inputs\":" << (GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->inputCount() : 0)
        << ",\"focused\":\"" << jsonEscape(focusedNamedNode() ? focusedNamedNode()->getAssignedName() : "")
        << "\",\"focusedIn\":" << focusedIn() << ",\"nodes\":[";
    bool first = true;
    if (GXDirector::hasSharedInstance())
        if (GXScene* scene = GXDirector::sharedDirector()->getRunningScene())
            describeNode(scene, out, first);
    out << "],\"labels\":[";
    // A new array begins, so its first entry again goes without a comma.
    first = true;
    std::vector<std::string> cut;
    if (GXDirector::hasSharedInstance())
        if (GXScene* scene = GXDirector::sharedDirector()->getRunningScene())
            describeLabels(scene, out, first, cut);
    out << "],\"cut\":[";
    for (size_t i = 0; i < cut.size(); ++i)
        out << (i ? "," : "") << "\"" << jsonEscape(cut[i]) << "\"";
    out << "]}\n";
    return out.str();
}

bool GXUITestMap::installFromEnvironment(GXDirector* director)
{
    const char* path = std::getenv("KV_TEST_UI_MAP");
    if (!director || !path || !*path)
        return false;
    // Kept by the hook through a shared pointer, so it outlives this call. The text in written is
    // the last one that reached the file, and it stays empty until a write succeeds.
    struct State {
        std::string file, written;
        // When the last description was built, whether or not it was written.
        std::chrono::steady_clock::time_point lastLook;
        unsigned long long changes = 0;
        unsigned int inputs = 0;
        unsigned int turnsUnchanged = 0;
        unsigned int turnsStill = 0;
    };
    auto state = std::make_shared<State>();
    state->file = path;
    director->addFrameHook([state, director] {
        // Decorations (GXAmbientChanges) go on moving on a settled screen.
        const unsigned long long changes = GXNode::visualChangeCount();
        const bool input = director->inputCount() != state->inputs;
        // Has to run before the block below stores the new change count, or the comparison would
        // find no change. Input resets this count even if nothing was drawn.
        if (!input && stillButTheFocusPulse(director, changes != state->changes))
            ++state->turnsStill;
        else
            state->turnsStill = 0;
        if (changes != state->changes || input) {
            state->changes = changes;
            state->inputs = director->inputCount();
            state->turnsUnchanged = 0;
        } else {
            ++state->turnsUnchanged;
        }
        auto now = std::chrono::steady_clock::now();
        // The counters above run on each turn; only building the description is held to one per
        // 100 ms. Until a first write succeeds there is no waiting.
        if (!state->written.empty() && now - state->lastLook < std::chrono::milliseconds(100))
            return;
        state->lastLook = now;
        const std::string json =
            describe(state->turnsUnchanged >= kSettledTurns, state->turnsStill >= kStillButFocusTurns);
        if (json == state->written)
            return;
        // The text is completed under another name and then renamed, so that a reader of the real
        // path does not meet a half-written map.
        std::string tmp = state->file + ".tmp";
        {
            // The stream lives in its own block so that it is flushed and closed before the
            // rename.
            std::ofstream out(tmp, std::ios::trunc);
            out << json;
            if (!out)
                return;
        }
        if (std::rename(tmp.c_str(), state->file.c_str()) != 0)
            return;
        // Stored only after the rename, so a failed write is tried again at the next look.
        state->written = json;
    });
    return true;
}

} // namespace gx
