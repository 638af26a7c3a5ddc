#pragma once
// The screen framework's shared names: notifications, settings keys,
// resource and image names, layout class names, logger channels and store
// names. Every user refers to these constants, never to a copy of the text.
#include <string>

namespace gx {
namespace extension {
namespace constants {

// Notifications.
inline const std::string ApplicationDidEnterBackground = "ApplicationDidEnterBackground";
inline const std::string ApplicationWillEnterForeground = "ApplicationWillEnterForeground";
inline const std::string ApplicationDidGainInternetConnection = "ApplicationDidGainInternetConnection";
inline const std::string ApplicationDidLoseInternetConnection = "ApplicationDidLoseInternetConnection";
inline const std::string ApplicationDidGainOnlineAuthorization = "ApplicationDidGainOnlineAuthorizationNotifID";
inline const std::string ApplicationDidLoseOnlineAuthorization = "ApplicationDidLoseOnlineAuthorizationNotifID";
inline const std::string OnlineServerNotResponding = "OnlineServerNotResponding";
inline const std::string MessageBoxControllerWillShow = "MessageBoxControllerWillShow";
inline const std::string MessageBoxControllerDidHide = "MessageBoxControllerDidHide";
inline const std::string EnterAnimationFinished = "EnterAnimationFinished";
inline const std::string FocusCheatCodeNotification = "FocusCheatCodeNotification";
inline const std::string FocusMovedNotification = "FocusMovedNotification";
inline const std::string FocusSelectionNotification = "FocusSelectionNotification";
inline const std::string SpineNodeUpdatedNotification = "SpineNodeUpdatedNotification";
inline const std::string OnlineGamesInfoDidChange = "OnlineGamesInfoDidChange";
inline const std::string OnlineGamesManagerWillSwitchToNewGame = "OnlineGamesManagerWillSwitchToNewGame";
inline const std::string ShouldDiscardNonDescendantNativeNodes = "shouldDiscardNonDescendantNativeNodes";
inline const std::string ShouldRestoreNonDescendantNativeNodes = "shouldRestoreNonDescendantNativeNodes";

// Settings keys.
inline const std::string OverriddenContentScaleFactorKey = "overriddenContentScaleFactorKey";
inline const std::string OverriddenLanguageKey = "overriddenLanguageKey";
inline const std::string PortraitModeEnabledKey = "portraitModeEnabled";
inline const std::string CurrentThemeNameKey = "currentThemeName";

// Resources.
inline const char* const DefaultResourceFolders[] = {"16-9", "common", "small", ""};
inline const std::string HighResolutionSuffix = "-hd";
inline const std::string MusicSoundCategory = "Music";
inline const std::string AvatarRoundMask = "avatars-round-mask.png";
inline const std::string AvatarBotRoundMask = "avatars-bot-round-mask.png";
inline const std::string PresenceIndicatorOn = "presence-indicator-on.png";
inline const std::string PresenceIndicatorOnline = "presence-indicator-online.png";
inline const std::string PresenceIndicatorOff = "presence-indicator-off.png";
inline const std::string FocusedContainerIndicator = "FocusedContainerIndicator";
inline const std::string PushNotificationDataName = "data";

// Layout names (each the class that loads it).
inline const std::string MessageBoxControllerLayout = "MessageBoxController";
inline const std::string BadgeControllerLayout = "BadgeController";
inline const std::string ValidatedAccountMessageBoxControllerLayout = "ValidatedAccountMessageBoxController";
inline const std::string OnlineFeatureRestrictionBadgeLayout = "OnlineFeatureRestrictionBadge";
inline const std::string PlatformUserIdChooserPanelCellLayout = "PlatformUserIdChooserPanelCell";

// Logger channels.
inline const std::string UISessionChannel = "UISession";
inline const std::string PlatformPlayerInfoChannel = "Play_PlatformPlayerInfoController";

// Distribution stores.
inline const std::string StoreSteam = "steam";
inline const std::string StoreMac = "macstore";
inline const std::string StoreDirect = "direct";
inline const std::string StoreGooglePlay = "googleplay";
inline const std::string StoreGoogleNBO = "google NBO";

// Other values.
inline const std::string TrueText = "true";
inline const std::string FalseText = "false";
inline const std::string SettingsKeySeparator = "_";
inline const std::string VrnAchievementsSystemId = "vrn";

} // namespace constants
} // namespace extension
} // namespace gx
