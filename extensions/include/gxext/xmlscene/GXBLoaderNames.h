/*
 * One macro table holds a row per property: the C++ accessor, the exact text looked for in a
 * description, and the number of its record kind. The header expands that table once, into
 * function declarations, and leaves the macro defined so that an including source file can expand
 * the same rows with its own X. Rows stand in descending kind order, 12 down to 0, which matches
 * the order stated for the kind readers in GXBLoader.h. Accessors hand out references to
 * constants, so callers can hold a name without copying it, and a misspelt accessor fails to
 * compile where a misspelt literal would simply never match.
 */
#pragma once
// The property names of XML scene descriptions, each reached through one
// accessor of PropertyNames (a function-local constant built on first use),
// and the name table of each of the 13 record kinds in the order readers try
// them. Names are compared whole, exactly and case-sensitively.

#include <string>
#include <vector>

namespace gx {
namespace extension {
namespace PropertyNames {

// X(accessor, text, kind)
#define GXB_PROPERTY_NAMES(X)                                                                                          \
    X(position, "position", 12)                                                                                        \
    X(contentSize, "contentSize", 12)                                                                                  \
    X(preferedSize, "preferedSize", 12)                                                                                \
    X(dimensions, "dimensions", 12)                                                                                    \
    X(fontSize, "fontSize", 11)                                                                                        \
    X(extraWidthWhenFittingParentWidth, "extraWidthWhenFittingParentWidth", 11)                                        \
    X(extraHeightWhenFittingParentHeight, "extraHeightWhenFittingParentHeight", 11)                                    \
    X(maxAutoScale, "maxAutoScale", 11)                                                                                \
    X(minAutoScale, "minAutoScale", 11)                                                                                \
    X(childCountThresholdForDividingGap, "childCountThresholdForDividingGap", 11)                                      \
    X(gap, "gap", 11)                                                                                                  \
    X(leftMargin, "leftMargin", 11)                                                                                    \
    X(rightMargin, "rightMargin", 11)                                                                                  \
    X(topMargin, "topMargin", 11)                                                                                      \
    X(bottomMargin, "bottomMargin", 11)                                                                                \
    X(minimumValue, "minimumValue", 11)                                                                                \
    X(maximumValue, "maximumValue", 11)                                                                                \
    X(emissionRate, "emissionRate", 11)                                                                                \
    X(duration, "duration", 11)                                                                                        \
    X(insetLeft, "insetLeft", 11)                                                                                      \
    X(insetTop, "insetTop", 11)                                                                                        \
    X(insetRight, "insetRight", 11)                                                                                    \
    X(insetBottom, "insetBottom", 11)                                                                                  \
    X(titleMinimumFontSize, "titleMinimumFontSize", 11)                                                                \
    X(outlineThickness, "outlineThickness", 11)                                                                        \
    X(gapWeight, "gapWeight", 11)                                                                                      \
    X(gapAsPercent, "gapAsPercent", 11)                                                                                \
    X(wheelSpeedFactor, "wheelSpeedFactor", 11)                                                                        \
    X(ignoreAnchorPointForPosition, "ignoreAnchorPointForPosition", 10)                                                \
    X(resizeToFitParentBounds, "resizeToFitParentBounds", 10)                                                          \
    X(clipsToBounds, "clipsToBounds", 10)                                                                              \
    X(bounces, "bounces", 10)                                                                                          \
    X(useChildTagToSortLayout, "useChildTagToSortLayout", 10)                                                          \
    X(fitLayoutContentHeight, "fitLayoutContentHeight", 10)                                                            \
    X(fillFirstNearLines, "fillFirstNearLines", 10)                                                                    \
    X(isVertical, "isVertical", 10)                                                                                    \
    X(isHighlightedOnRollover, "isHighlightedOnRollover", 10)                                                          \
    X(adjustSlideInsetsToFitThumbInsideBounds, "adjustSlideInsetsToFitThumbInsideBounds", 10)                          \
    X(isTouchEnabled, "isTouchEnabled", 10)                                                                            \
    X(isAccelerometerEnabled, "isAccelerometerEnabled", 10)                                                            \
    X(fullyDiscardInRenderingToTexture, "fullyDiscardInRenderingToTexture", 10)                                        \
    X(resizeWidthToFitParentBounds, "resizeWidthToFitParentBounds", 10)                                                \
    X(resizeHeightToFitParentBounds, "resizeHeightToFitParentBounds", 10)                                              \
    X(adjustScaleToFitParentSize, "adjustScaleToFitParentSize", 10)                                                    \
    X(setFocusable, "setFocusable", 10)                                                                                \
    X(makeChildrenFits, "makeChildrenFits", 10)                                                                        \
    X(centerInParent, "centerInParent", 10)                                                                            \
    X(isVisible, "isVisible", 10)                                                                                      \
    X(adjustChildSizeToFit, "adjustChildSizeToFit", 10)                                                                \
    X(centerLastLine, "centerLastLine", 10)                                                                            \
    X(enableTextAutomaticScale, "enableTextAutomaticScale", 10)                                                        \
    X(cascadedOpacity, "cascadedOpacity", 10)                                                                          \
    X(cascadedColor, "cascadedColor", 10)                                                                              \
    X(spineAnimationLoop, "spineAnimationLoop", 10)                                                                    \
    X(ignoreSecondaryAlignment, "ignoreSecondaryAlignment", 10)                                                        \
    X(allowLineBreaks, "allowLineBreaks", 10)                                                                          \
    X(direction, "direction", 9)                                                                                       \
    X(opacity, "opacity", 9)                                                                                           \
    X(tag, "tag", 9)                                                                                                   \
    X(siblingTagToFitScale, "siblingTagToFitScale", 9)                                                                 \
    X(mainAlignment, "mainAlignment", 9)                                                                               \
    X(secondaryAlignment, "secondaryAlignment", 9)                                                                     \
    X(columnCount, "columnCount", 9)                                                                                   \
    X(horizontalAlignment, "horizontalAlignment", 9)                                                                   \
    X(verticalAlignment, "verticalAlignment", 9)                                                                       \
    X(emitterMode, "emitterMode", 9)                                                                                   \
    X(totalParticles, "totalParticles", 9)                                                                             \
    X(firstFocusOrder, "firstFocusOrder", 9)                                                                           \
    X(zOrder, "zOrder", 9)                                                                                             \
    X(adjustScaleToMinOfDescendant, "adjustScaleToMinOfDescendant", 9)                                                 \
    X(animationDuration, "animationDuration", 9)                                                                       \
    X(touchMode, "touchMode", 9)                                                                                       \
    X(rotation, "rotation", 8)                                                                                         \
    X(shaderUniform, "shaderUniform", 7)                                                                               \
    X(blendFunc, "blendFunc", 6)                                                                                       \
    X(displayFrame, "displayFrame", 5)                                                                                 \
    X(backgroundSpriteFrame1, "backgroundSpriteFrame|1", 5)                                                            \
    X(backgroundSpriteFrame2, "backgroundSpriteFrame|2", 5)                                                            \
    X(backgroundSpriteFrame3, "backgroundSpriteFrame|3", 5)                                                            \
    X(spriteFrame, "spriteFrame", 5)                                                                                   \
    X(anchorPoint, "anchorPoint", 4)                                                                                   \
    X(scale, "scale", 4)                                                                                               \
    X(posVar, "posVar", 4)                                                                                             \
    X(life, "life", 4)                                                                                                 \
    X(startSize, "startSize", 4)                                                                                       \
    X(endSize, "endSize", 4)                                                                                           \
    X(spineAnchor, "spineAnchor", 4)                                                                                   \
    X(skew, "skew", 4)                                                                                                 \
    X(containerSize, "containerSize", 4)                                                                               \
    X(flip, "flip", 3)                                                                                                 \
    X(textureRepeat, "textureRepeat", 3)                                                                               \
    X(color, "color", 2)                                                                                               \
    X(titleColor1, "titleColor|1", 2)                                                                                  \
    X(titleColor2, "titleColor|2", 2)                                                                                  \
    X(titleColor3, "titleColor|3", 2)                                                                                  \
    X(markdownViewLinkDefaultColor, "markdownViewLinkDefaultColor", 2)                                                 \
    X(markdownViewLinkHoverColor, "markdownViewLinkHoverColor", 2)                                                     \
    X(markdownViewLinkActiveColor, "markdownViewLinkActiveColor", 2)                                                   \
    X(markdownViewTextColor, "markdownViewTextColor", 2)                                                               \
    X(selectorOnClick, "selectorOnClick", 1)                                                                           \
    X(selectorOnDown, "selectorOnDown", 1)                                                                             \
    X(gxbFile, "gxbFile", 1)                                                                                           \
    X(container, "container", 1)                                                                                       \
    X(fontName, "fontName", 1)                                                                                         \
    X(localizedStringKey, "localizedStringKey", 1)                                                                     \
    X(strategy, "strategy", 1)                                                                                         \
    X(orientation, "orientation", 1)                                                                                   \
    X(cellAutoScaleMode, "cellAutoScaleMode", 1)                                                                       \
    X(cellSize, "cellSize", 1)                                                                                         \
    X(titleShadowOffset, "titleShadowOffset", 1)                                                                       \
    X(titleShadowColor, "titleShadowColor", 1)                                                                         \
    X(titleLocalizedStringKey, "titleLocalizedStringKey", 1)                                                           \
    X(titleInsets, "titleInsets", 1)                                                                                   \
    X(texture, "texture", 1)                                                                                           \
    X(focusType, "focusType", 1)                                                                                       \
    X(string, "string", 1)                                                                                             \
    X(label, "label", 1)                                                                                               \
    X(gravity, "gravity", 1)                                                                                           \
    X(focusHandlerFlags, "focusHandlerFlags", 1)                                                                       \
    X(outlineColor, "outlineColor", 1)                                                                                 \
    X(title1, "title|1", 1)                                                                                            \
    X(title2, "title|2", 1)                                                                                            \
    X(title3, "title|3", 1)                                                                                            \
    X(titleTTF1, "titleTTF|1", 1)                                                                                      \
    X(titleTTF2, "titleTTF|2", 1)                                                                                      \
    X(titleTTF3, "titleTTF|3", 1)                                                                                      \
    X(spineAtlas, "spineAtlas", 1)                                                                                     \
    X(spineJson, "spineJson", 1)                                                                                       \
    X(spineAnimation, "spineAnimation", 1)                                                                             \
    X(shaderName, "shaderName", 1)                                                                                     \
    X(markdownView, "markdownView", 1)                                                                                 \
    X(markdownViewDefaultFont, "markdownViewDefaultFont", 1)                                                           \
    X(markdownViewBoldFont, "markdownViewBoldFont", 1)                                                                 \
    X(markdownViewItalicFont, "markdownViewItalicFont", 1)                                                             \
    X(animationFrames, "animationFrames", 0)

// Turns one row into one declaration and drops the text and kind, which matter only to other
// expansions of the table. The row X(titleColor1, "titleColor|1", 2) becomes const std::string&
// titleColor1(); the accessor is a column of its own because a text containing '|' cannot be a C++
// identifier. The semicolon belongs to this macro, since the rows have no separator between them.
// Two rows sharing an accessor would still compile here, as C++ allows a function to be declared
// again, so uniqueness has to be kept in the table itself.
#define GXB_DECLARE_NAME(accessor, text, kind) const std::string& accessor();
// Expanded inside PropertyNames, so short accessors such as string, scale or label do not collide
// with names in the enclosing namespaces. The whole table reaches this point as one logical line:
// each row but the last needs its trailing backslash, and a // comment placed within the table
// would swallow the rows after it, because lines are joined before comments are removed. The
// helper macro is undefined straight afterwards, which keeps it from leaking into including files,
// while GXB_PROPERTY_NAMES stays available to them.
GXB_PROPERTY_NAMES(GXB_DECLARE_NAME)
#undef GXB_DECLARE_NAME

// The plain names of one kind, in table order.
const std::vector<std::string>& namesOfKind(int kind);

} // namespace PropertyNames
} // namespace extension
} // namespace gx
