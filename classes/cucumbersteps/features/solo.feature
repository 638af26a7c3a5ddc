Feature: A solo game against a computer player
  With the seed 42 and two turns the same game is played on every run,
  so its final score is known.

  Scenario: Two turns from the main screen to the end of the game
    Given I set the random seed to 42 and the max turn to 2
    And I clean players for a Solo game
    And I set player 0 as the first player for a Solo game
    And I go back to the MainScreen
    When I press playButton
    And I press soloButton
    Then I am on the SingleDeviceGameSetupScreen
    When I press playButton
    Then I am on the GameScreen_2Or3Players
    And I must choose combo
    When I choose the combo 1
    Then player 0 have 13 race tokens in hand
    When I attack region farm1
    And I attack region forest1
    And I attack region hill2
    Then there are 0 race tokens in region hill1
    When I press finishCurrentStateButton
    And I redeploy from location hand to farm1
    And I press finishCurrentStateButton
    And I wait until it's my turn
    And I attack region mount1
    And I press finishCurrentStateButton
    And I press finishCurrentStateButton
    Then the game ends
    And my final score is 11
