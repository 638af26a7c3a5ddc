#include "gx/GXTooltip.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"
#include "gx/GXStringPool.h"
#include "gx/GXUserDefault.h"

namespace gx {

namespace {
// The tooltip on screen; it holds no reference.
GXTooltip* s_current = nullptr;

GXTextTooltip::ImplFactory& implFactory()
{
    static GXTextTooltip::ImplFactory factory;
    return factory;
}

GXScheduler* scheduler()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getScheduler() : nullptr;
}
} // namespace

GXTooltip::~GXTooltip()
{
    if (GXScheduler* s = scheduler())
        s->unscheduleAllForTarget(this);
    if (s_current == this)
        s_current = nullptr;
}

GXTooltip* GXTooltip::current() { return s_current; }

void GXTooltip::cancel()
{
    if (GXScheduler* s = scheduler())
        s->unscheduleAllForTarget(this);
}

void GXTooltip::scheduleShow(float delay)
{
    if (GXScheduler* s = scheduler())
        s->scheduleSelector(gxschedule_selector(GXTooltip::onShowTimer), this, 0, 0, delay, false);
}

void GXTooltip::dismissIfCurrent()
{
    if (s_current != this)
        return;
    dismiss();
    s_current = nullptr;
}

void GXTooltip::onMouseEnter(const GXPoint& point)
{
    m_position = point;
    scheduleShow(GXUserDefault::sharedUserDefault()->getFloatForKey("tooltipPopUpDelay", 1.0f));
}

void GXTooltip::onMouseOver(const GXPoint& point)
{
    if (point.x == m_position.x && point.y == m_position.y)
        return;
    cancel();
    dismissIfCurrent();
    dismiss();
    m_position = point;
    scheduleShow(1.0f);
}

void GXTooltip::onMouseExit(const GXPoint&)
{
    cancel();
    dismissIfCurrent();
    dismiss();
}

void GXTooltip::onShowTimer(float)
{
    if (s_current)
        s_current->dismiss();
    s_current = this;
    presentAt(m_position);
}

void GXTooltip::hide()
{
    if (!s_current)
        return;
    GXTooltip* shown = s_current;
    shown->cancel();
    shown->dismiss();
    s_current = nullptr;
}

void GXTooltip::terminate()
{
    cancel();
    dismissIfCurrent();
}

// --- text tooltips ---

GXTextTooltip::~GXTextTooltip()
{
    if (m_impl)
        m_impl->hide();
    m_impl.reset();
    if (s_current == this)
        s_current = nullptr;
}

GXObjectPtr<GXTextTooltip> GXTextTooltip::create(const std::string& text)
{
    if (text.empty())
        return GXObjectPtr<GXTextTooltip>();
    return GXObjectPtr<GXTextTooltip>::adopt(new GXTextTooltip(text));
}

GXObjectPtr<GXTextTooltip> GXTextTooltip::createWithLocalizedKey(const std::string& key)
{
    return create(GXStringPool::sharedInstance()->stdStringForKey(key));
}

void GXTextTooltip::setImplFactory(ImplFactory factory) { implFactory() = std::move(factory); }

void GXTextTooltip::presentAt(const GXPoint& point)
{
    if (!m_impl) {
        if (!implFactory())
            return;
        m_impl = implFactory()();
        if (m_impl)
            m_impl->setText(m_text);
    }
    if (m_impl)
        m_impl->show(point);
}

void GXTextTooltip::dismiss()
{
    if (!m_impl)
        return;
    m_impl->hide();
    m_impl.reset();
}

} // namespace gx
