#pragma once
// The offline screens: main, play, solo, pass-and-play and local-network
// game set-up, saved games, rules, news, credits, settings, local
// leaderboards and the expansion panels.
//
// Contract: classes live in namespace kvapp. This library may use the
// in-game interface (kvingame/), the application (kvapp/) and local-network
// play; the online screens and the automation steps use it, never the
// reverse. Nothing lives here yet: its first screen comes with the screen
// framework.
