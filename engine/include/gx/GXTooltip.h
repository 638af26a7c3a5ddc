#pragma once
// Tooltips: an interactive node forwards the pointer's entering, moving over
// and leaving to its tooltip, which shows itself once the pointer has rested
// (the "tooltipPopUpDelay" user default after entering, 1 s when unset; one
// second after every move) and hides when the pointer moves or leaves. At
// most one tooltip is on screen in the whole program. GXTextTooltip shows a
// text through a display object made by the factory the application
// installs; without a factory it never shows. Main thread only.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <functional>
#include <memory>
#include <string>

namespace gx {

class GXTooltip : public GXObject {
public:
    ~GXTooltip() override;
    virtual void onMouseEnter(const GXPoint& point);
    virtual void onMouseOver(const GXPoint& point);
    virtual void onMouseExit(const GXPoint& point);
    virtual void presentAt(const GXPoint& point) = 0;
    virtual void dismiss() = 0;

    // Hides whatever tooltip is on screen.
    static void hide();
    // The tooltip on screen, or null.
    static GXTooltip* current();
    // Cancels this tooltip's wait and hides it when it is on screen.
    void terminate();
    void onShowTimer(float dt);
    const GXPoint& getPosition() const { return m_position; }

protected:
    void cancel();
    void scheduleShow(float delay);
    // Takes this tooltip off screen when it is the current one.
    void dismissIfCurrent();

    GXPoint m_position;
};

class ITextTooltipImpl {
public:
    virtual ~ITextTooltipImpl() = default;
    virtual void setText(const std::string& text) = 0;
    virtual void show(const GXPoint& point) = 0;
    virtual void hide() = 0;
};

class GXTextTooltip : public GXTooltip {
public:
    using ImplFactory = std::function<std::unique_ptr<ITextTooltipImpl>()>;

    ~GXTextTooltip() override;
    // None for an empty text; otherwise the only reference.
    static GXObjectPtr<GXTextTooltip> create(const std::string& text);
    static GXObjectPtr<GXTextTooltip> createWithLocalizedKey(const std::string& key);
    static void setImplFactory(ImplFactory factory);

    void presentAt(const GXPoint& point) override;
    void dismiss() override;
    const std::string& getText() const { return m_text; }
    bool isShown() const { return m_impl != nullptr; }

private:
    explicit GXTextTooltip(const std::string& text) : m_text(text) {}

    std::unique_ptr<ITextTooltipImpl> m_impl;
    std::string m_text;
};

} // namespace gx
