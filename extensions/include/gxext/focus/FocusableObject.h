#pragma once
// What a node needs to take part in keyboard and gamepad navigation: its
// focus type, its own focus manager when it contains focusable children
// (made lazily by a factory), its search order, the focus handlers that
// apply to it, its callbacks and its highlight colours.
//
// Contract:
// - isFocusable: alwaysFocusable → true; neverFocusable → false; useTouch →
//   true when the object is a GXLayer with touches enabled. Controls add
//   their own enabled condition.
// - getFocusManager runs the factory once when no manager is set yet; the
//   factory installs the manager with setFocusManager, which hands the
//   manager the object's node as container.
// - Callbacks may be empty; empty callbacks are not run.
// - An object that takes no lost focus (setTakesLostFocus(false): a control
//   whose press cannot be undone) is never where the focus engine puts a
//   focus that went away; keys and code still focus it.
// - Main thread only, like every node.
#include "gx/GXTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace gx {
class GXNode;
namespace extension {

class FocusManager;

class FocusableObject {
public:
    enum FocusType { alwaysFocusable = 0, neverFocusable = 1, useTouch = 2 };
    // Which focus handlers of the engine apply (focusHandlerFlags bits).
    enum FocusHandlerFlag : unsigned char {
        NoHandler = 0,
        Pulse = 1,
        GenericButton = 2,
        EnhancedControlButton = 4,
        TableViewCell = 8,
        Highlight = 16,
        AllHandlers = 31
    };
    using Callback = std::function<void()>;
    using FocusManagerFactory = std::function<void()>;

    explicit FocusableObject(FocusType type = alwaysFocusable);
    virtual ~FocusableObject();
    FocusableObject(const FocusableObject&) = delete;
    FocusableObject& operator=(const FocusableObject&) = delete;

    virtual bool isFocusable();
    virtual void activate();
    virtual void setFocusType(FocusType type) { _focusType = type; }
    virtual FocusManagerFactory getFocusManagerFactory() const { return _focusManagerFactory; }

    FocusType getFocusType() const { return _focusType; }
    void setFocusManagerFactory(FocusManagerFactory factory) { _focusManagerFactory = std::move(factory); }
    bool isFocusContainer() const { return static_cast<bool>(getFocusManagerFactory()); }

    std::shared_ptr<FocusManager> getFocusManager();
    void setFocusManager(std::shared_ptr<FocusManager> manager);
    bool hasFocusManager() const { return _focusManager != nullptr; }
    FocusableObject* getInnermostFocusedObject();

    bool takesLostFocus() const { return _takesLostFocus; }
    void setTakesLostFocus(bool takes) { _takesLostFocus = takes; }
    int getFirstFocusOrder() const { return _firstFocusOrder; }
    void setFirstFocusOrder(int order) { _firstFocusOrder = order; }
    unsigned char getFocusHandlerFlags() const { return _focusHandlerFlags; }
    void setFocusHandlerFlags(unsigned char flags) { _focusHandlerFlags = flags; }
    bool hasFocusHandlerFlag(unsigned char mask) const { return (_focusHandlerFlags & mask) != 0; }

    void setClickCallback(Callback cb) { _clickCallback = std::move(cb); }
    void setFocusGainedCallback(Callback cb) { _focusGainedCallback = std::move(cb); }
    void setFocusLostCallback(Callback cb) { _focusLostCallback = std::move(cb); }
    const Callback& getClickCallback() const { return _clickCallback; }
    const Callback& getFocusGainedCallback() const { return _focusGainedCallback; }
    const Callback& getFocusLostCallback() const { return _focusLostCallback; }

    const gxColor3B& getFocusHighlightColor(int index) const { return _focusHighlightColors[index & 1]; }
    void setFocusHighlightColors(const gxColor3B& first, const gxColor3B& second);

    // The node this object is part of, or null when it is not a node.
    GXNode* asNode();
    static FocusableObject* fromNode(GXNode* node);

    static std::string focusHandlerFlagsToString(unsigned char flags);
    // Layout property helpers: true when the property was theirs.
    static bool parseFocusTypeProperty(GXNode* node, const std::string& name, const std::string& value);
    static bool parseFirstFocusOrderProperty(GXNode* node, const std::string& name, int value);

    static const gxColor3B kDefaultFocusHighlightColors[2];

    // Makes a node take part in navigation: a node that is not a
    // FocusableObject gets a focusable child of its size (always focusable,
    // every handler, named "FocusableNode:" + the node's name); answers the
    // object that takes the focus for the node (null for no node).
    static FocusableObject* makeFocusable(GXNode* node);

private:
    FocusType _focusType;
    FocusManagerFactory _focusManagerFactory;
    std::shared_ptr<FocusManager> _focusManager;
    int _firstFocusOrder = -1;
    bool _takesLostFocus = true;
    unsigned char _focusHandlerFlags = AllHandlers;
    Callback _clickCallback;
    Callback _focusGainedCallback;
    Callback _focusLostCallback;
    gxColor3B _focusHighlightColors[2];
};

} // namespace extension
} // namespace gx
