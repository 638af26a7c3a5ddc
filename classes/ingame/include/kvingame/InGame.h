#pragma once
// The in-game interface: the game screen and its variants, the map scroll
// view, token layers with drag and drop, per-race and per-power controllers,
// player docks, combo pickers, action buttons, the in-game controllers of
// local, online and single-device games, rule-event animations, end-of-game
// screens, in-game menus and chat.
//
// Contract: classes live in namespace kvapp. This library may use the
// application library (kvapp/), the rules and computer players, local play
// and the engine; the offline and online screens and the automation steps
// use it, never the reverse. Nothing lives here yet: its first screen comes
// with the screen framework.
