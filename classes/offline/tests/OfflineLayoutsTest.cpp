// The offline screens' layouts, read back with the layout dumper: every
// screen layout has its safe area, content and enter timeline, and every
// name a screen's code looks up is in its layout.
#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the layout dump tool on one compiled layout and hands back the text it prints, one name to
// a line as the test below expects. The name is put into the command line as it stands, so it has
// to be a bare file name without folder, extension, spaces or shell characters.
std::string names(const std::string& layout)
{
    // Starts empty, and that is what the caller relies on: a run that prints nothing gives back an
    // empty string.
    std::string out;
    // The exit status is dropped, so a failure is noticed only through the text. For "MainScreen"
    // the tool reads MainScreen.gxbi in the generated layouts folder.
    testsupport::runCommand(
        std::string(KV_BINARY_ROOT) + "/bin/gxbdump --names " + KV_GENERATED_LAYOUTS + "/" + layout + ".gxbi", &out);
    return out;
}

// One row of the table below. Rows are brace-initialised by position, so a change in the order of
// these fields has to be made in every row too.
struct Layout {
    // Serves twice: as the file's name without its extension, and as the label in failure
    // messages.
    std::string name;
    // Each entry is a full line of the dump, kind first ("member", "callback" or "timeline"), and
    // is compared character by character, so case and inner spaces count.
    std::vector<std::string> lines; // beside the screen lines, for screens
    // Set by hand, not worked out from the name: NewsControllerScreen is false and so is not asked
    // for the frame that true adds.
    bool screen;
};

// The check goes one way. A listed name that the layout lacks fails, while a name the layout has
// and the table does not list passes unnoticed. A new lookup in a screen's code is therefore
// covered only once its line is added here.
TEST(OfflineLayouts, ScreensHaveTheirFrameAndCodeFindsItsNames)
{
    // Numbered names are checked just for the number written: SoloGameSetupScreen asks for
    // avatarControllerHost_5 and says nothing of hosts 1 to 4.
    const std::vector<Layout> layouts = {
        {"MainScreen",
         {"member Owner:versionLabel", "member Owner:playButton", "member Owner:glowButtons",
          "callback Owner:_onPlayClicked", "callback Owner:_onSettingsClicked", "callback Owner:_onCreditsClicked",
          "member Owner:trackingFindMeButton", "callback Owner:_onFindMeTrackingButtonClicked",
          "member Owner:leaderboardsButton", "callback Owner:_onLeaderboardsClicked",
          "member Owner:loginBannerContainer"},
         true},
        {"PlayScreen",
         {"member Owner:soloButton",
          "member Owner:faceToFaceButton",
          "member Owner:passNPlayButton",
          "member Owner:gamesInProgressButton",
          "member Owner:onlineArenaButton",
          "member Owner:quickGameButton",
          "member Owner:inviteBuddiesButton",
          "member Owner:soloBadgeHost",
          "member Owner:passAndPlayBadgeHost",
          "member Owner:faceToFaceBadgeHost",
          "callback Owner:onPlaySoloClicked",
          "callback Owner:onLocalPlayClicked",
          "callback Owner:back",
          "member Owner:loginBannerContainer",
          "member Owner:gamesInProgressRestrictionBadge",
          "member Owner:onlineArenaRestrictionBadge",
          "member Owner:quickGameRestrictionBadge",
          "member Owner:inviteBuddiesRestrictionBadge",
          "callback Owner:onResumeOnlineGamesClicked",
          "callback Owner:onOnlineArenaClicked",
          "callback Owner:onOnlineQuickPlayClicked",
          "callback Owner:onPlayOnlineWithBuddiesClicked",
          "member Owner:onlineBadgeHost",
          "member Owner:onlineGamesSpinner",
          "member Owner:nbActiveOnlineGames",
          "member Owner:nbActiveOnlineGamesValue"},
         true},
        {"SoloGameSetupScreen",
         {"member Owner:avatarControllerHost_5", "member Owner:playButton", "callback Owner:onPlayClicked",
          "member Owner:firstPlayerRandomButton", "member Owner:firstToPlayIndicator",
          "member Owner:expansionsPanelControllerContainer"},
         true},
        {"F2FGameSetupScreen", {"member Owner:avatarControllerHost_2", "callback Owner:onPlayClicked"}, true},
        {"PnPGameSetupScreen", {"member Owner:avatarControllerHost_5", "callback Owner:onPlayClicked"}, true},
        {"SettingsScreen",
         {"member Owner:musicSlider", "member Owner:soundSlider", "member Owner:light-Purple",
          "member Owner:previousColorButton", "member Owner:nextColorButton", "member Owner:avatarBanner",
          "callback Owner:_onActivatedConsoleButtonClicked", "member Owner:loginButton",
          "callback Owner:_onLoginButtonClicked", "member Owner:avatarPortrait"},
         true},
        {"CreditsScreen", {"member Owner:webView", "member Owner:spinner", "callback Owner:back"}, true},
        {"SetupAvatarController",
         {"member Owner:avatarButton", "member Owner:disabledBanner", "member Owner:playerName_EditBoxRootNode",
          "member Owner:playerName_EditBoxBackground", "member Owner:playerName_EditBoxLabel",
          "member Owner:firstToPlayButton", "member Owner:firstToPlayIndicatorContainer"},
         false},
        {"ExpansionsPanelController", {"member Owner:expansionsContainer"}, false},
        {"NakedExpansionsPanelController", {"member Owner:expansionsContainer"}, false},
        {"ExpansionBoxController",
         {"member Owner:disabledContainer", "member Owner:disabledButton", "member Owner:enabledContainer",
          "member Owner:enabledButton", "member Owner:title"},
         false},
        {"BadgeController", {"member Owner:labelContainer", "member Owner:label", "member Owner:activeLabel"}, false},
        {"LeaderboardScreen",
         {"member Owner:panelHost", "member Owner:backButton", "callback Owner:back", "timeline pull down anim",
          "timeline pull up anim"},
         true},
        {"LeaderboardMenuPanel",
         {"callback Owner:_onSoloClicked", "callback Owner:_onOtherClicked", "callback Owner:_onOnlineClicked"},
         false},
        {"LeaderboardRanksPanelOffline",
         {"member Owner:gameModeIcon", "member Owner:gameModeLabel", "member Owner:switch",
          "member Owner:emptyLeaderboardPanel", "member Owner:tableView", "member Owner:spinner",
          "member Owner:nbPlayersSprite", "member Owner:tab0", "member Owner:tabButton_1", "member Owner:tabSprite_2",
          "callback Owner:_goToWorldwideCounterpart"},
         false},
        {"LeaderboardCell",
         {"member Owner:rankingLabel", "member Owner:avatarContainer", "member Owner:avatarPortrait",
          "member Owner:playerNameLabel", "member Owner:scoreLabel", "member Owner:highlight"},
         false},
        {"NewsControllerIndicator",
         {"member Owner:board", "member Owner:button", "member Owner:label", "callback Owner:_onButtonClicked",
          "timeline Enter", "timeline Exit"},
         false},
        {"NewsBird", {"timeline Enter"}, false},
        {"LoginBannerController",
         {"member Owner:loginButton", "member Owner:avatarContainer", "member Owner:avatarPlaceholder",
          "member Owner:avatarPortrait", "member Owner:spinner", "member Owner:loginRestrictionBadge",
          "callback Owner:_onLoginBannerClicked", "timeline HiddenToFull", "timeline PartialToFull",
          "timeline FullToFull", "timeline HiddenToPartial", "timeline FullToPartial"},
         false},
        {"OnlineFeatureRestrictionBadge",
         {"member Owner:noInternetConnectionIcon", "member Owner:noInfraConnectionIcon",
          "member Owner:parentalControlIcon"},
         false},
        {"OnlineBadgeController", {"member Owner:labelContainer"}, false},
        {"ValidatedAccountMessageBoxController",
         {"member Owner:titleLabel",
          "member Owner:messageLabel",
          "member Owner:emailLabel",
          "member Owner:helpMessageLabel1",
          "member Owner:helpMessageLabel2",
          "member Owner:helpMessageLabel3",
          "member Owner:helpLabel",
          "member Owner:helpButton",
          "member Owner:closeButton",
          "member Owner:changeEmailBackground",
          "member Owner:changeEmailTitleLabel",
          "member Owner:changeEmailMessageLabel",
          "member Owner:changeEmailInfoLabel",
          "member Owner:changeEmailCancelButton",
          "member Owner:changeEmailValidateButton",
          "member Owner:changeEmailEditBox",
          "member Owner:leftButton",
          "member Owner:centerButton",
          "member Owner:rightButton",
          "callback Owner:_onCloseClicked",
          "callback Owner:_onCancelChangeEmailClicked",
          "callback Owner:_onValidateChangeEmailClicked"},
         false},
        {"NewsControllerScreen",
         {"member Owner:board", "member Owner:button", "member Owner:webView", "member Owner:spinner",
          "callback Owner:_onBackgroundClicked", "timeline Enter", "timeline Exit"},
         false},
    };
    // Missing names are gathered over the whole table, so one run reports them together; only an
    // empty dump ends the loop early.
    for (const Layout& layout : layouts) {
        // Dumped once per layout, since each call starts a process; all of the row's lines are
        // then searched in this one text.
        const std::string dump = names(layout.name);
        // An ASSERT leaves the test at once, so the layouts after this one are not looked at.
        // Without it an empty dump would be reported as one missing name after another, hiding the
        // real cause.
        ASSERT_FALSE(dump.empty()) << layout.name << " was not compiled";
        // A copy, because the table is const and the frame's lines may have to be added for this
        // pass.
        std::vector<std::string> expected = layout.lines;
        // MainScreen lists 11 lines and is searched for 14; BadgeController is no screen and keeps
        // its 3.
        if (layout.screen)
            expected.insert(expected.end(),
                            {"member Owner:safeArea", "member Owner:content", "timeline Default Timeline"});
        // The newline added to each search text pins the end of the name. In BadgeController,
        // "member Owner:label" would otherwise be found inside "member Owner:labelContainer" and
        // pass even with the label gone. The start is not pinned, so the text may stand after
        // something else on its line.
        for (const std::string& line : expected)
            EXPECT_NE(dump.find(line + "\n"), std::string::npos) << layout.name << " lacks " << line;
    }
}

} // namespace
