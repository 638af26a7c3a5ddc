Feature: Stored preferences
  A scenario prepares the player's colour, the volumes and any stored key
  before it drives the screens.

  Scenario: Colour, music and an integer key
    Given I set the local player color to Purple
    And I move off music
    And I add to the UserDefault the int key automationCount and set it to 12abc
    And I add to the UserDefault the string key automationName and set it to Élodie
    And I add to the UserDefault the string key automationGone and set it to soon
    When I remove from the UserDefault the key automationGone
