#pragma once
// Layout loaders of labels: the TrueType label, the styled label (outline,
// shadow, localised text) and the bitmap-font label.
//
// Contract:
// - A TrueType label's text is given after all of its properties, unless
//   "ignoreString" is set; the pending text is cleared for every node, so a
//   label without "string" never takes the previous label's text.
// - Style texts that do not decode (sizes, colours) are logged and change
//   nothing; alignments outside the engine's values are ignored.
#include "gxext/loaders/GXColorLoaders.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXLabelBMFont.h"
#include "gx/GXLabelTTF.h"

namespace gx {
namespace extension {

class GXLabelTTFLoader : public GXColorBlendLoader<GXLabelTTF, GXNodeLoader> {
public:
    static GXLabelTTFLoader* create();
    void parseProperties(GXNode* node, GXNode* parent, GXBReader* reader) override;

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeFontTTF(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                 GXBReader* reader) override;
    void onHandlePropTypeText(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                              GXBReader* reader) override;
    void onHandlePropTypeFloatScale(GXNode* node, GXNode* parent, const std::string& name, float value,
                                    GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name, int value,
                                        GXBReader* reader) override;
    void onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                              GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;

    std::string _pendingText;
    bool _ignoreString = false;
};

class GXEnhancedLabelTTFLoader : public GXLabelTTFLoader {
public:
    static GXEnhancedLabelTTFLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

class GXLabelBMFontLoader : public GXColorBlendLoader<GXLabelBMFont, GXNodeLoader> {
public:
    static GXLabelBMFontLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeFntFile(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                 GXBReader* reader) override;
    void onHandlePropTypeText(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                              GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
