Feature: Screens
  The runner moves between screens and checks what they show.

  Scenario: From the main screen to the settings and back
    Given I go back to the MainScreen
    Then the version number is correct
    And the SSO panel is dismissed
    And the versionLabel is visible
    When I press settingsButton
    Then I am on the SettingsScreen
    And I wait 2 frames
    When I go back to the MainScreen
    Then I am on the MainScreen
