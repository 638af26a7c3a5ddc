#pragma once
// Loader layers for the colour properties many node classes share: "color"
// and "opacity" for a node with setColor and setOpacity, and "blendFunc"
// for one with setBlendFunc. Every other name goes on to the base loader.
//
// Contract: Node is the class the loader creates; Base is the loader it
// extends (GXNodeLoader or a loader derived from it).
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXTexture2D.h"

namespace gx {
namespace extension {

template <class Node, class Base>
class GXColorOpacityLoader : public Base {
protected:
    void onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name, gxColor3B value,
                                GXBReader* reader) override
    {
        if (name == "color")
            static_cast<Node*>(node)->setColor(value);
        else
            Base::onHandlePropTypeColor3(node, parent, name, value, reader);
    }
    void onHandlePropTypeByte(GXNode* node, GXNode* parent, const std::string& name, unsigned char value,
                              GXBReader* reader) override
    {
        if (name == "opacity")
            static_cast<Node*>(node)->setOpacity(value);
        else
            Base::onHandlePropTypeByte(node, parent, name, value, reader);
    }
};

template <class Node, class Base>
class GXColorBlendLoader : public GXColorOpacityLoader<Node, Base> {
protected:
    void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                   GXBReader* reader) override
    {
        if (name == "blendFunc")
            static_cast<Node*>(node)->setBlendFunc(gxBlendFunc{value.source, value.destination});
        else
            Base::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
    }
};

} // namespace extension
} // namespace gx
