Feature: Creating a game in the online arena
  Signed in through the store partner, the player opens the online arena,
  where no open game waits, and sets up a game on the creation panel
  before creating it.

  Scenario: A private turn-based game for three with a custom time-out
    Given I go back to the MainScreen
    When I press playButton
    And I press onlineArenaButton
    Then I am on the OnlineArenaScreen
    And the createButton is visible
    When I setup 3 players
    And I select TurnBased game mode
    Then the turnBasedTimeoutButtons is visible
    # Choosing the third time-out asks for its value.
    When I select timeout 2 for a TurnBased game mode
    Then the message dialog box pops up
    And the slider is visible
    When I custom timeout to value 0.5
    And I press rightButton
    # The box takes the value once it has faded out.
    And I wait for the backMenuRoot animations
    And I type "Three by turns" in the game name
    # A private game asks for its password first.
    When I switch PrivateGameSwitchThumb on
    Then the message dialog box pops up
    When I type "kestrel-42" in the game password
    And I press rightButton
    And I wait for the backMenuRoot animations
    Then the gamePasswordLabel is visible
    When I press createButton
    Then the leaveGameButton is visible
