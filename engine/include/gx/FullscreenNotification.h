#pragma once
// Posted through the foundation's notification centre when the main window
// enters or leaves full screen.

#include "VRN/NotificationCenter.h"

namespace gx {

class FullscreenNotification : public VRN::Notification {
public:
    static constexpr const char* kName = "Fullscreen";
    explicit FullscreenNotification(int fullscreen) : VRN::Notification(kName, nullptr), m_fullscreen(fullscreen) {}
    bool isFullscreen() const { return m_fullscreen != 0; }

private:
    int m_fullscreen;
};

} // namespace gx
