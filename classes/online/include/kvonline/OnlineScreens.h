#pragma once
// The online screens and lobby: the session between screens and the online
// game client, the online games manager (resumable games, invitations,
// your-turn prompts), presence and online widgets, the achievements screens,
// the online arena with its lobby, create, join and chat panels, quick games,
// games with buddies and buddy management.
//
// Contract: classes live in namespace kvapp. This library may use the offline
// screens (kvoffline/), the in-game interface and the application; the
// automation steps use it, never the reverse. buddies/ holds the search
// field, the player rows and the buddy management panels.
