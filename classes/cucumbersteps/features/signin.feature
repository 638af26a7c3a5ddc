Feature: Signing in to the account and out of this machine
  From the settings screen the player signs in with an e-mail and a
  password typed into the sign-in panels; disconnecting then takes the
  account and its private token off this machine.

  Scenario: Signing in with an e-mail and a password, then disconnecting
    Given I go back to the MainScreen
    And the SSO panel is dismissed
    When I press settingsButton
    Then I am on the SettingsScreen
    When I press loginButton
    Then the SSO panel pops up
    # The question's first button is "Yes, sign in".
    When I press panelHost
    Then the loginEmailEditBoxHost is visible
    When I type "tester@example.test" in loginEmailEditBoxHost
    And I press yesButton
    Then the passwordEditBoxHost is visible
    When I type "secret123" in passwordEditBoxHost
    And I press yesButton
    Then the SSO panel is dismissed
    When I disconnect from Pellucor Account
    Then I am on the SettingsScreen
