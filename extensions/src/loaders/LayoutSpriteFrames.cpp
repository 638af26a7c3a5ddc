/*
 * Decides when a sprite frame named in a layout reaches its node: not at all, within the call, or
 * after an asynchronous image load. Both loading paths hand the frame to the caller's apply
 * callback.
 */
#include "LayoutSpriteFrames.h"

#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXLog.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

namespace gx {
namespace extension {

namespace {
void loadLater(GXNode* node, GXBReader* reader, const std::string& file,
               const std::function<void(GXNode*, GXSpriteFrame*)>& apply)
{
    GXObjectPtr<GXNode> keep(node); // released with the completion
    // The callback shares ownership, so the handler lives until the image has been dealt with. It
    // may be null, in which case nobody is told.
    std::shared_ptr<GXBAsyncTextureHandler> handler = reader->getAsyncTextureHandler();
    if (handler) {
        // Counted before the request is made, so the callback's decrement has its increment ahead
        // of it.
        ++handler->pendingTextureCount;
        handler->onTextureRequested();
    }
    const std::string path = reader->getRootPath() + file;
    GXTextureCache::sharedTextureCache()->addImageAsync(path.c_str(), [keep, handler, apply](GXTexture2D* texture) {
        if (texture) {
            const GXSize size = texture->getContentSize();
            apply(keep.get(), GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, size.width, size.height)));
        }
        // Runs for a failed image too; otherwise pendingTextureCount would not come back down.
        if (handler) {
            --handler->pendingTextureCount;
            handler->onTextureLoaded();
        }
    });
}
} // namespace

void applyLayoutSpriteFrame(GXNode* node, GXBReader* reader, const LayoutSpriteFrame& frame,
                            const std::string& propertyName, const GXSize& defaultContentSize,
                            const std::function<void(GXNode*, GXSpriteFrame*)>& apply)
{
    const int policy = frame.policy != kGXBLoadPolicyUnset ? frame.policy : reader->getTextureLoadPolicy();
    if (policy == kGXBLoadPolicyIgnore || frame.file.empty())
        return;
    // A frame from a sheet is made at once even under the asynchronous policy, because loadLater()
    // takes only an image file and uses the whole of it.
    if (policy != kGXBLoadPolicyLoadAsync || !frame.sheet.empty()) {
        if (GXSpriteFrame* made = GXNodeLoader::createSpriteFrame(node, frame.sheet, frame.file, propertyName, reader))
            apply(node, made);
        else
            GXLog("Missing sprite frame '%s' for '%s'\n", frame.file.c_str(), propertyName.c_str());
        return;
    }
    // Gives the node a size while its image is on the way; (0, 0) means that none was given.
    if (defaultContentSize.width != 0 || defaultContentSize.height != 0)
        node->setContentSize(defaultContentSize);
    loadLater(node, reader, frame.file, apply);
}

} // namespace extension
} // namespace gx
